// The anchor of the coin server benchmark: a hello-world server on the same
// HTTP layer, threads and limits, answering every request at once.
#include <signal.h>

#include <iostream>
#include <string>

#include "coin/server/HttpListener.h"

int main(int argc, char** argv) {
    using namespace SorrelDesktop::Coin;
    HttpListenerSettings settings;
    settings.connectionsPerAddress = 1000000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--threads") {
            settings.threads = std::stoi(argv[i + 1]);
        }
    }
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    signal(SIGPIPE, SIG_IGN);
    HttpListener listener(settings, [](const HttpRequest&, const HttpListener::Respond& respond) {
        respond(HttpReply{200, R"({"ok":true,"message":"hello"})", {}});
    });
    const int port = listener.Start();
    std::cout << "coin_http_anchor: serving http://127.0.0.1:" << port << " with anchor"
              << std::endl;
    int signal = 0;
    sigwait(&stop, &signal);
    listener.Stop();
    return 0;
}
