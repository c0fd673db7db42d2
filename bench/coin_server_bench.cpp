// Loads on the real coin server (sorrel-coin-server, a child process on a
// loopback port), each run beside the same load on a hello-world anchor on
// the same HTTP layer with as many threads, in the same run: lobby polls and
// whole rounds against the computer at 16 and 64 connections, 10,000 idle
// kept-alive connections, memory after many accounts have played, and
// settlements with group commit against the disk's own sync rate. Both
// servers get the same threads.
// Everything stays on this machine and ends by itself. SORREL_BENCH_CPUS
// (default 6) cores are used, half of them by the server;
// SORREL_BENCH_ACCOUNTS (default 100000) accounts play for the memory figure,
// for at most SORREL_BENCH_MEMORY_SECONDS (default 240). With
// SORREL_BENCH_DATABASE (a postgresql:// URL, e.g. from scripts/pg-cluster run)
// the server keeps its data there, and the loads run once more on one server
// and on three servers sharing that database, and a soak kills and restarts
// one of the three every two seconds. Where this process may use enough cores
// beyond its own, each of those servers gets SORREL_BENCH_NODE_CPUS (default
// 2) of them to itself, as it would have a machine of its own; otherwise they
// share the bench's cores.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "coin/SecureToken.h"
#include "coin/SqliteCoinStore.h"
#include "coin/postgres/PgConnection.h"

namespace SorrelDesktop::Bench {
namespace {

int Setting(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

int Cpus() {
    return Setting("SORREL_BENCH_CPUS", 6);
}

// As many per core as the server itself takes by default.
constexpr int ThreadsPerCore = 4;

// For the server's half of the cores.
int ServerThreads() {
    return ThreadsPerCore * std::max(1, Cpus() / 2);
}

int NodeCpus() {
    return Setting("SORREL_BENCH_NODE_CPUS", 2);
}

// The cores this process was given, before it kept to the first of them.
cpu_set_t& Granted() {
    static cpu_set_t granted;
    return granted;
}

// The first cores this process may use, and no more: the children inherit them.
void KeepToCpus() {
    cpu_set_t& allowed = Granted();
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < Cpus(); ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &chosen);
            ++taken;
        }
    }
    sched_setaffinity(0, sizeof chosen, &chosen);
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    signal(SIGPIPE, SIG_IGN);
}

// Cores of their own for each of `nodes` servers, taken from those granted
// beyond the bench's; empty when there are not enough for every one.
std::vector<cpu_set_t> NodeCores(int nodes) {
    std::vector<int> spare;
    int skipped = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &Granted()) && ++skipped > Cpus()) {
            spare.push_back(cpu);
        }
    }
    if (static_cast<int>(spare.size()) < nodes * NodeCpus()) {
        return {};
    }
    std::vector<cpu_set_t> cores(static_cast<std::size_t>(nodes));
    for (int node = 0; node < nodes; ++node) {
        CPU_ZERO(&cores[node]);
        for (int i = 0; i < NodeCpus(); ++i) {
            CPU_SET(spare[static_cast<std::size_t>(node * NodeCpus() + i)], &cores[node]);
        }
    }
    return cores;
}

// A server program as a child; its port from the line it prints once serving.
class Child {
  public:
    // On `cores` only, when given.
    explicit Child(std::vector<std::string> words, const cpu_set_t* cores = nullptr) {
        int out[2];
        if (pipe(out) != 0) {
            throw std::runtime_error("no pipe");
        }
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        pid = fork();
        if (pid == 0) {
            if (cores != nullptr) {
                sched_setaffinity(0, sizeof *cores, cores);
            }
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        std::string line;
        char c = 0;
        while (read(out[0], &c, 1) == 1 && c != '\n') {
            line += c;
        }
        close(out[0]);
        const auto at = line.find("127.0.0.1:");
        if (at == std::string::npos) {
            throw std::runtime_error("server did not start: " + line);
        }
        port = std::stoi(line.substr(at + 10));
    }
    ~Child() {
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // User and system time of all its threads.
    double CpuSeconds() const {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string field;
        double ticks = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14 || i == 15) {
                ticks += std::stod(field);
            }
        }
        return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
    }

    double ResidentMegabytes() const {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("VmRSS:", 0) == 0) {
                return std::stod(line.substr(6)) / 1024;
            }
        }
        return 0;
    }

    pid_t pid = -1;
    int port = 0;
};

std::string Database() {
    const char* url = std::getenv("SORREL_BENCH_DATABASE");
    return url != nullptr ? url : "";
}

std::unique_ptr<Child> CoinServer(const ScratchDirectory& scratch, int threads = ServerThreads(),
                                  const cpu_set_t* cores = nullptr) {
    std::vector<std::string> words{SORREL_COIN_SERVER,
                                   "--port",
                                   "0",
                                   "--threads",
                                   std::to_string(threads),
                                   "--account-requests",
                                   "1000000",
                                   "--registrations-per-hour",
                                   "1000000",
                                   "--connections-per-address",
                                   "1000000"};
    const std::string database = Database();
    words.insert(words.end(), {database.empty() ? "--data-dir" : "--database",
                               database.empty() ? scratch.File("server") : database});
    return std::make_unique<Child>(words, cores);
}

std::unique_ptr<Child> Anchor() {
    return std::make_unique<Child>(
        std::vector<std::string>{SORREL_COIN_ANCHOR, "--threads", std::to_string(ServerThreads())});
}

// One kept-alive HTTP/1.1 connection from a loopback address.
class Connection {
  public:
    Connection(int serverPort, std::string fromAddress = "127.0.0.1")
        : port(serverPort), from(std::move(fromAddress)) {}
    ~Connection() { Close(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool Open() {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from.c_str(), &local.sin_addr);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(static_cast<std::uint16_t>(port));
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        return bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
               connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0;
    }

    // The status, or -1 when the exchange failed; the body in `reply`.
    int Exchange(const std::string& method, const std::string& path,
                 const std::string& authorization, const std::string& body, std::string& reply) {
        if (fd < 0 && !Open()) {
            Close();
            return -1;
        }
        std::string request = method + " " + path + " HTTP/1.1\r\nHost: bench\r\n";
        if (!authorization.empty()) {
            request += "Authorization: " + authorization + "\r\n";
        }
        request +=
            "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
            "\r\n\r\n" + body;
        if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(request.size())) {
            Close();
            return -1;
        }
        std::size_t headerEnd = std::string::npos;
        while ((headerEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
            if (!Fill()) {
                return -1;
            }
        }
        const int status = std::atoi(buffer.c_str() + 9);
        std::size_t length = 0;
        const std::string header = buffer.substr(0, headerEnd);
        for (const char* name : {"Content-Length: ", "content-length: "}) {
            if (const auto at = header.find(name); at != std::string::npos) {
                length = std::stoul(header.substr(at + 16));
            }
        }
        while (buffer.size() < headerEnd + 4 + length) {
            if (!Fill()) {
                return -1;
            }
        }
        reply = buffer.substr(headerEnd + 4, length);
        buffer.erase(0, headerEnd + 4 + length);
        return status;
    }

    void Close() {
        if (fd >= 0) {
            close(fd);
        }
        fd = -1;
        buffer.clear();
    }

  private:
    bool Fill() {
        char chunk[16384];
        const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) {
            Close();
            return false;
        }
        buffer.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    int port;
    std::string from;
    int fd = -1;
    std::string buffer;
};

struct Player {
    std::string bearer;
};

Player Register(Connection& connection) {
    std::string reply;
    const int status =
        connection.Exchange("POST", "/v1/register", "", R"({"nickname":"bench"})", reply);
    if (status != 201) {
        throw std::runtime_error("registration failed: " + std::to_string(status) + " " + reply);
    }
    const Json made = Json::parse(reply);
    return {"Bearer " + made["account"].get<std::string>() + "." +
            made["token"].get<std::string>()};
}

std::string ListRequest() {
    return R"({"kind":"online.list","requestId":")" + SecureRandom::Hex(16) +
           R"(","tableId":0,"seatToken":"","roundId":"","revision":0,"afterEvent":0})";
}

struct Load {
    double requestsPerSecond = 0;
    // Cores the server kept busy meanwhile.
    double serverCores = 0;
    Latencies latencies;
    // The same requests split: those whose reply settled a round (they wait
    // for the disk) and the others, to tell the sync from queueing behind it.
    Latencies settling;
    Latencies others;
    int failures = 0;
    // What the first failed request heard, so that a run with failures says why.
    std::string firstFailure;
};

// One timed request of a load: empty when it went well, else what went wrong.
using Step = std::function<std::string(int, Connection&)>;

// Set by a step whose request settled a round, read and cleared by Drive.
thread_local bool stepSettled = false;

// Each of `connections` threads calls `step` with its own connection until
// the time is up.
Load Drive(int connections, double seconds, const Step& step,
           const std::vector<const Child*>& servers) {
    const auto cpu = [&servers] {
        double sum = 0;
        for (const Child* server : servers) {
            sum += server->CpuSeconds();
        }
        return sum;
    };
    const double cpuBefore = cpu();
    Load load;
    std::mutex merge;
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    const auto start = Clock::now();
    for (int i = 0; i < connections; ++i) {
        threads.emplace_back([&, i] {
            Connection connection(servers[static_cast<std::size_t>(i) % servers.size()]->port);
            Latencies mine;
            Latencies mineSettling;
            Latencies mineOthers;
            int failed = 0;
            std::string first;
            while (!stop) {
                const auto begun = Clock::now();
                std::string failure = step(i, connection);
                const double micros =
                    std::chrono::duration<double, std::micro>(Clock::now() - begun).count();
                mine.Add(micros);
                (stepSettled ? mineSettling : mineOthers).Add(micros);
                stepSettled = false;
                if (!failure.empty()) {
                    first = failed++ == 0 ? std::move(failure) : first;
                }
            }
            std::lock_guard lock(merge);
            load.latencies.Merge(mine);
            load.settling.Merge(mineSettling);
            load.others.Merge(mineOthers);
            load.failures += failed;
            if (load.firstFailure.empty()) {
                load.firstFailure = first;
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    for (auto& thread : threads) {
        thread.join();
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    load.requestsPerSecond = static_cast<double>(load.latencies.Count()) / elapsed;
    load.serverCores = (cpu() - cpuBefore) / elapsed;
    return load;
}

// One load's rate, median and 99th percentile, under names that start with `who`.
void Count(benchmark::State& state, const std::string& who, Load& load) {
    state.counters[who + "_req_per_s"] = load.requestsPerSecond;
    state.counters[who + "_p50_us"] = load.latencies.Quantile(0.5);
    state.counters[who + "_p99_us"] = load.latencies.Quantile(0.99);
}

// A load with failed requests measured something else: it is marked failed,
// with the count and the first failure, and its figures are not to be quoted.
void FailLoudly(benchmark::State& state, const std::vector<const Load*>& loads) {
    int failures = 0;
    std::string first;
    for (const Load* load : loads) {
        failures += load->failures;
        first = first.empty() ? load->firstFailure : first;
    }
    state.counters["failures"] = failures;
    if (failures > 0) {
        const std::string message =
            std::to_string(failures) + " requests failed, the first with: " + first;
        std::cerr << "coin_server_bench: " << message << '\n';
        state.SkipWithError(message.c_str());
    }
}

void Report(benchmark::State& state, Load& server, Load& anchor) {
    Count(state, "server", server);
    Count(state, "anchor", anchor);
    state.counters["ratio"] = server.requestsPerSecond / anchor.requestsPerSecond;
    state.counters["server_cores"] = server.serverCores;
    state.counters["anchor_cores"] = anchor.serverCores;
    FailLoudly(state, {&server, &anchor});
}

// A request's failure as a load reports it: the status and what came back.
std::string Failure(int status, const std::string& reply) {
    return status == 200 ? std::string() : "status " + std::to_string(status) + ": " + reply;
}

std::vector<Player> RegisterPlayers(int port, int count) {
    Connection connection(port);
    std::vector<Player> players;
    for (int i = 0; i < count; ++i) {
        players.push_back(Register(connection));
    }
    return players;
}

constexpr double LoadSeconds = 5;

std::string OnlineRequest(const std::string& kind, int table, const std::string& token) {
    return R"({"kind":")" + kind + R"(","requestId":")" + SecureRandom::Hex(16) +
           R"(","tableId":)" + std::to_string(table) + R"(,"seatToken":")" + token +
           R"(","roundId":"","revision":0,"afterEvent":0})";
}

// Players seated three to a table, so that their polls work at their tables;
// they leave again when it goes out of scope (a shared database keeps seats).
class Seated {
  public:
    Seated(int port, const std::vector<Player>& seated) : connection(port), players(seated) {
        for (std::size_t i = 0; i < players.size(); ++i) {
            const int table = static_cast<int>(i / 3) + 1;
            std::string reply;
            if (connection.Exchange("POST", "/v1/coins", players[i].bearer,
                                    OnlineRequest("online.sit", table, ""), reply) != 200 ||
                !Json::parse(reply).value("ok", false)) {
                throw std::runtime_error("sitting failed: " + reply);
            }
            tokens.push_back(Json::parse(reply).value("seatToken", ""));
        }
    }
    ~Seated() {
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            std::string reply;
            connection.Exchange(
                "POST", "/v1/coins", players[i].bearer,
                OnlineRequest("online.leave", static_cast<int>(i / 3) + 1, tokens[i]), reply);
        }
    }
    Seated(const Seated&) = delete;
    Seated& operator=(const Seated&) = delete;

  private:
    Connection connection;
    const std::vector<Player>& players;
    std::vector<std::string> tokens;
};

// One lobby poll of the player on the connection.
std::string Poll(const Player& player, Connection& connection) {
    std::string reply;
    const int status =
        connection.Exchange("POST", "/v1/coins", player.bearer, ListRequest(), reply);
    return Failure(status, reply);
}

// Polls of the server beside the anchor; seated players poll at their tables,
// three to each: every poll works at its table (on a shared database, a
// transaction under the table's row lock).
void PollsLoad(benchmark::State& state, bool seatPlayers) {
    const int connections = static_cast<int>(state.range(0));
    for (auto _ : state) {
        ScratchDirectory scratch;
        const auto server = CoinServer(scratch);
        const auto anchor = Anchor();
        const std::vector<Player> players = RegisterPlayers(server->port, connections);
        std::optional<Seated> seated;
        if (seatPlayers) {
            seated.emplace(server->port, players);
        }
        const auto poll = [&players](int i, Connection& connection) {
            return Poll(players[i], connection);
        };
        Load onAnchor = Drive(connections, LoadSeconds, poll, {anchor.get()});
        Load onServer = Drive(connections, LoadSeconds, poll, {server.get()});
        Report(state, onServer, onAnchor);
    }
}

void BM_LobbyPolls(benchmark::State& state) {
    PollsLoad(state, false);
}
BENCHMARK(BM_LobbyPolls)->Arg(16)->Arg(64)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_SeatedPolls(benchmark::State& state) {
    PollsLoad(state, true);
}
BENCHMARK(BM_SeatedPolls)->Arg(48)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// One request of a round on the player's connection. A player whose coins ran
// out goes on with a fresh account: its refusals would otherwise be answered
// as fast as it asks, and be most of the load.
std::string PlayRound(RoundPlayer& round, Player& player, Connection& connection) {
    std::string reply;
    const int status = connection.Exchange("POST", "/v1/coins", player.bearer, round.Next(), reply);
    std::string message;
    if (status != 200) {
        return Failure(status, reply);
    }
    const int settledBefore = round.rounds;
    if (round.Take(reply, &message)) {
        stepSettled = round.rounds != settledBefore;
        return {};
    }
    if (message.rfind("金币不足", 0) != 0) {
        return "refused: " + message;
    }
    try {
        player = Register(connection);
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

void BM_ComputerRounds(benchmark::State& state) {
    const int connections = static_cast<int>(state.range(0));
    for (auto _ : state) {
        ScratchDirectory scratch;
        const auto server = CoinServer(scratch);
        const auto anchor = Anchor();
        std::vector<Player> players = RegisterPlayers(server->port, connections);
        std::vector<RoundPlayer> rounds(static_cast<std::size_t>(connections));
        Load onAnchor = Drive(connections, LoadSeconds,
                              [&](int i, Connection& connection) {
                                  std::string reply;
                                  const int status =
                                      connection.Exchange("POST", "/v1/coins", players[i].bearer,
                                                          rounds[i].Next(), reply);
                                  return Failure(status, reply);
                              },
                              {anchor.get()});
        Load onServer = Drive(connections, LoadSeconds,
                              [&](int i, Connection& connection) {
                                  return PlayRound(rounds[i], players[i], connection);
                              },
                              {server.get()});
        Report(state, onServer, onAnchor);
        state.counters["server_settling_p50_us"] = onServer.settling.Quantile(0.5);
        state.counters["server_settling_p99_us"] = onServer.settling.Quantile(0.99);
        state.counters["server_others_p50_us"] = onServer.others.Quantile(0.5);
        state.counters["server_others_p99_us"] = onServer.others.Quantile(0.99);
        int settled = 0;
        for (const RoundPlayer& round : rounds) {
            settled += round.rounds;
        }
        state.counters["server_rounds_per_s"] = settled / LoadSeconds;
    }
}
BENCHMARK(BM_ComputerRounds)
    ->Arg(16)
    ->Arg(64)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// One server, then three on the same database, under the same load. With
// cores of their own each server has the same cores and threads in both runs,
// as a machine of its own would; sharing the bench's cores, each has a third
// of the threads.
enum class NodesWork { LobbyPolls, SeatedPolls, Rounds };

void NodesLoad(benchmark::State& state, NodesWork work) {
    const bool rounds = work == NodesWork::Rounds;
    const int connections = static_cast<int>(state.range(0));
    if (Database().empty()) {
        state.SkipWithError("needs SORREL_BENCH_DATABASE (scripts/pg-cluster run)");
        return;
    }
    for (auto _ : state) {
        ScratchDirectory scratch;
        const std::vector<cpu_set_t> cores = NodeCores(3);
        std::vector<std::unique_ptr<Child>> nodes;
        for (std::size_t n = 0; n < 3; ++n) {
            nodes.push_back(cores.empty()
                                ? CoinServer(scratch, std::max(2, ServerThreads() / 3))
                                : CoinServer(scratch, ThreadsPerCore * NodeCpus(), &cores[n]));
        }
        state.counters["node_cpus"] = cores.empty() ? 0 : NodeCpus();
        std::vector<Player> players = RegisterPlayers(nodes[0]->port, connections);
        std::optional<Seated> seated;
        if (work == NodesWork::SeatedPolls) {
            seated.emplace(nodes[0]->port, players);
        }
        const auto measure = [&](const std::vector<const Child*>& serving) {
            std::vector<RoundPlayer> played(static_cast<std::size_t>(connections));
            return Drive(
                connections, LoadSeconds,
                [&](int i, Connection& connection) {
                    if (rounds) {
                        return PlayRound(played[i], players[i], connection);
                    }
                    return Poll(players[i], connection);
                },
                serving);
        };
        Load one = measure({nodes[0].get()});
        Load three = measure({nodes[0].get(), nodes[1].get(), nodes[2].get()});
        Count(state, "one", one);
        Count(state, "three", three);
        state.counters["three_over_one"] = three.requestsPerSecond / one.requestsPerSecond;
        FailLoudly(state, {&one, &three});
    }
}

void BM_LobbyPollsOnNodes(benchmark::State& state) {
    NodesLoad(state, NodesWork::LobbyPolls);
}
BENCHMARK(BM_LobbyPollsOnNodes)->Arg(64)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_SeatedPollsOnNodes(benchmark::State& state) {
    NodesLoad(state, NodesWork::SeatedPolls);
}
BENCHMARK(BM_SeatedPollsOnNodes)->Arg(48)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_ComputerRoundsOnNodes(benchmark::State& state) {
    NodesLoad(state, NodesWork::Rounds);
}
BENCHMARK(BM_ComputerRoundsOnNodes)
    ->Arg(64)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// Many players over three servers on one database while one server after the
// other is killed and started again every two seconds. A request whose server
// died is sent again, unchanged, to the next one, as the proxy and the client
// would; the round goes on there (one a server took along would be begun
// anew, and counted). Afterwards every balance must be its start plus its
// settlements, and each round settled once.
void BM_NodesSoak(benchmark::State& state) {
    const int connections = static_cast<int>(state.range(0));
    if (Database().empty()) {
        state.SkipWithError("needs SORREL_BENCH_DATABASE (scripts/pg-cluster run)");
        return;
    }
    constexpr int Nodes = 3;
    constexpr double SoakSeconds = 20;
    for (auto _ : state) {
        ScratchDirectory scratch;
        const int threads = std::max(2, ServerThreads() / Nodes);
        std::vector<std::unique_ptr<Child>> nodes;
        std::array<std::atomic<int>, Nodes> ports;
        for (int n = 0; n < Nodes; ++n) {
            nodes.push_back(CoinServer(scratch, threads));
            ports[n] = nodes.back()->port;
        }
        const std::vector<Player> players = RegisterPlayers(ports[0], connections);
        std::atomic<bool> stop{false};
        std::atomic<int> requests{0};
        std::atomic<int> resent{0};
        std::atomic<int> lostRounds{0};
        std::atomic<int> cutRounds{0};
        std::atomic<int> wentOn{0};
        std::atomic<int> settled{0};
        std::vector<std::thread> workers;
        for (int i = 0; i < connections; ++i) {
            workers.emplace_back([&, i] {
                int node = i % Nodes;
                auto connection = std::make_unique<Connection>(ports[node]);
                RoundPlayer player;
                std::string request = player.Next();
                // The round in play when its server went away.
                std::string cut;
                while (!stop) {
                    std::string reply;
                    const int status = connection->Exchange("POST", "/v1/coins", players[i].bearer,
                                                            request, reply);
                    requests += 1;
                    if (status != 200 && player.Playing() && cut.empty()) {
                        cut = player.Round();
                        cutRounds += 1;
                    }
                    if (status != 200 || reply.rfind("{\"ok\":false,\"retry\":true", 0) == 0) {
                        // The server is gone or says "try later": the same text elsewhere.
                        node = (node + 1) % Nodes;
                        connection = std::make_unique<Connection>(ports[node]);
                        resent += 1;
                        continue;
                    }
                    const int before = player.rounds;
                    if (!player.Take(reply)) {
                        // The round stayed with the server that was killed.
                        player = RoundPlayer();
                        lostRounds += 1;
                    } else if (!cut.empty()) {
                        wentOn += player.Round() == cut ? 1 : 0;
                    }
                    cut.clear();
                    settled += player.rounds - before;
                    request = player.Next();
                }
            });
        }
        const auto start = Clock::now();
        for (int victim = 0;
             std::chrono::duration<double>(Clock::now() - start).count() < SoakSeconds;
             victim = (victim + 1) % Nodes) {
            std::this_thread::sleep_for(std::chrono::seconds(2));
            kill(nodes[victim]->pid, SIGKILL);
            nodes[victim].reset();
            nodes[victim] = CoinServer(scratch, threads);
            ports[victim] = nodes[victim]->port;
        }
        stop = true;
        for (auto& worker : workers) {
            worker.join();
        }
        nodes.clear();
        Coin::PgConnection database(Database());
        const auto number = [&](const char* sql) { return database.Run(sql).Integer(0, 0); };
        state.counters["requests"] = requests.load();
        state.counters["resent"] = resent.load();
        state.counters["rounds_settled"] = settled.load();
        state.counters["rounds_cut_by_a_killed_server"] = cutRounds.load();
        state.counters["rounds_gone_on_elsewhere"] = wentOn.load();
        // 0 now that the rounds are in the database.
        state.counters["rounds_lost_with_a_server"] = lostRounds.load();
        // Both must be 0.
        state.counters["balances_off"] = static_cast<double>(
            number("SELECT COUNT(*) FROM accounts a WHERE a.coins <> 10000 + "
                   "COALESCE((SELECT SUM(s.delta) FROM settlements s WHERE s.account = a.id), 0) + "
                   "COALESCE((SELECT SUM(g.amount) FROM grants g WHERE g.account = a.id), 0)"));
        state.counters["rounds_not_settled_once"] = static_cast<double>(
            number("SELECT COUNT(*) FROM rounds r WHERE r.kind = 'computer' AND "
                   "r.status = 'settled' AND "
                   "(SELECT COUNT(*) FROM settlements s WHERE s.round_id = r.id) <> 1"));
    }
}
BENCHMARK(BM_NodesSoak)->Arg(48)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Connections that each asked once and then wait, spread over loopback
// addresses as many players behind many addresses would be.
double IdleCpuPercent(const Child& child, int count, int* answered) {
    std::vector<std::unique_ptr<Connection>> idle;
    *answered = 0;
    for (int i = 0; i < count; ++i) {
        idle.push_back(std::make_unique<Connection>(
            child.port, "127.1." + std::to_string(i / 200) + "." + std::to_string(i % 200 + 1)));
        std::string reply;
        *answered += idle.back()->Exchange("GET", "/", "", "", reply) > 0 ? 1 : 0;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double before = child.CpuSeconds();
    constexpr double Window = 10;
    std::this_thread::sleep_for(std::chrono::duration<double>(Window));
    return 100 * (child.CpuSeconds() - before) / Window;
}

void BM_IdleKeepAlive(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        ScratchDirectory scratch;
        int answered = 0;
        {
            const auto anchor = Anchor();
            state.counters["anchor_cpu_percent"] = IdleCpuPercent(*anchor, count, &answered);
        }
        const auto server = CoinServer(scratch);
        state.counters["server_cpu_percent"] = IdleCpuPercent(*server, count, &answered);
        state.counters["server_answered"] = answered;
        state.counters["server_rss_mb"] = server->ResidentMegabytes();
    }
}
BENCHMARK(BM_IdleKeepAlive)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_MemoryAfterAccounts(benchmark::State& state) {
    const int accounts = Setting("SORREL_BENCH_ACCOUNTS", 100000);
    constexpr int Connections = 64;
    const double mostSeconds = Setting("SORREL_BENCH_MEMORY_SECONDS", 240);
    for (auto _ : state) {
        ScratchDirectory scratch;
        const auto server = CoinServer(scratch);
        state.counters["rss_mb_at_start"] = server->ResidentMegabytes();
        std::atomic<int> next{0};
        std::atomic<int> played{0};
        std::atomic<int> failed{0};
        const auto until = Clock::now() + std::chrono::duration<double>(mostSeconds);
        std::vector<std::thread> threads;
        for (int t = 0; t < Connections; ++t) {
            threads.emplace_back([&] {
                Connection connection(server->port);
                while (next++ < accounts && Clock::now() < until) {
                    const Player player = Register(connection);
                    RoundPlayer round;
                    std::string reply;
                    for (int guard = 0; guard < 200 && round.rounds == 0; ++guard) {
                        if (connection.Exchange("POST", "/v1/coins", player.bearer, round.Next(),
                                                reply) != 200 ||
                            !round.Take(reply)) {
                            failed += 1;
                            break;
                        }
                    }
                    played += round.rounds;
                }
            });
        }
        for (auto& thread : threads) {
            thread.join();
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
        state.counters["accounts_played"] = played.load();
        state.counters["rss_mb"] = server->ResidentMegabytes();
        Load load;
        load.failures = failed.load();
        load.firstFailure = "a request of a round failed or was refused";
        FailLoudly(state, {&load});
    }
}
BENCHMARK(BM_MemoryAfterAccounts)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Syncs a second of the disk under the scratch directory: 4 KiB rewritten and
// flushed each time, as a commit of the write-ahead log does.
double DiskSyncsPerSecond(const ScratchDirectory& scratch, double seconds) {
    const int fd = open(scratch.File("sync-probe").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string block(4096, 's');
    int syncs = 0;
    const auto start = Clock::now();
    while (std::chrono::duration<double>(Clock::now() - start).count() < seconds) {
        if (pwrite(fd, block.data(), block.size(), (syncs % 64) * 4096) < 0 || fdatasync(fd) != 0) {
            break;
        }
        ++syncs;
    }
    close(fd);
    return syncs / std::chrono::duration<double>(Clock::now() - start).count();
}

// Settlements of online rounds from many threads through one writer: they
// share syncs, so their rate is the sync rate times the settlements per sync.
void BM_Settlements(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        ScratchDirectory scratch;
        state.counters["disk_syncs_per_s"] = DiskSyncsPerSecond(scratch, 2);
        Coin::SqliteCoinStore store(scratch.File(), 0, true);
        for (int t = 0; t < threads; ++t) {
            store.CreateAccount("p" + std::to_string(t), 1000000000, 0, 0);
        }
        store.CreateAccount("bank", 1000000000000, 0, 0);
        const std::uint64_t commitsBefore = store.Commits();
        std::atomic<bool> stop{false};
        std::atomic<int> settled{0};
        std::vector<std::thread> workers;
        Latencies latencies;
        std::mutex merge;
        const auto start = Clock::now();
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&, t] {
                const std::string me = "p" + std::to_string(t);
                const std::string other = "bank";
                Latencies mine;
                while (!stop) {
                    // Ids as the server makes them, ordered by time.
                    const std::string round = Coin::SecureToken::NewOrderedHex();
                    store.BeginRound(round, "online", 0);
                    mine.Time([&] {
                        return store.Settle(round, {{me, 5}, {other, -5}}, std::nullopt, 0);
                    });
                    settled += 1;
                }
                std::lock_guard lock(merge);
                latencies.Merge(mine);
            });
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(LoadSeconds));
        stop = true;
        for (auto& worker : workers) {
            worker.join();
        }
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        const double commits = static_cast<double>(store.Commits() - commitsBefore);
        state.counters["settlements_per_s"] = settled / elapsed;
        state.counters["commits_per_s"] = commits / elapsed;
        // A round begun and settled: two calls.
        state.counters["calls_per_commit"] = 2 * settled / commits;
        state.counters["settle_p50_us"] = latencies.Quantile(0.5);
        state.counters["settle_p99_us"] = latencies.Quantile(0.99);
    }
}
BENCHMARK(BM_Settlements)->Arg(1)->Arg(64)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace SorrelDesktop::Bench

int main(int argc, char** argv) {
    SorrelDesktop::Bench::KeepToCpus();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
