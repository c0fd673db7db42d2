/*
 * Runs the coin server with a certificate made for the test and checks who gets an answer from it.
 * SetUp replaces the plain server of the base fixture by one with TLS, on the same data directory.
 * TlsClient then connects with or without trust in that certificate, and the inherited Client
 * still speaks plain HTTP to the same port.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "coin/server/CoinServerFixture.h"
#include "support/TestCertificate.h"

namespace SorrelDesktop::Coin::Testing {
namespace {

using SorrelDesktop::Testing::TestCertificate;

class CoinHttpsServerTest : public CoinServerTest {
  public:
    // The base goes first because it makes the directory the certificate is written to. The plain
    // server it starts is stopped, as the TLS files are given to the server when it is
    // constructed.
    void SetUp() override {
        CoinServerTest::SetUp();
        StopServer();
        certificate = TestCertificate::Make(dir);
        CoinHttpSettings settings;
        settings.tlsCertificate = certificate.certificate.string();
        settings.tlsKey = certificate.key.string();
        StartServer(settings);
    }

    // A trusting client takes the server's own certificate as its authority. Verification stays on
    // in both cases, so the one without it must fail in the handshake.
    std::unique_ptr<httplib::SSLClient> TlsClient(bool trusting) const {
        auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", port);
        if (trusting) {
            client->set_ca_cert_path(certificate.certificate.string());
        }
        client->enable_server_certificate_verification(true);
        client->set_connection_timeout(5);
        client->set_read_timeout(10);
        return client;
    }

    TestCertificate certificate;
};

TEST_F(CoinHttpsServerTest, ServesOverTlsWithTheGivenCertificate) {
    const auto client = TlsClient(true);
    const httplib::Result made =
        client->Post("/v1/register", R"({"nickname":"阿明"})", "application/json");
    ASSERT_TRUE(made) << httplib::to_string(made.error());
    ASSERT_EQ(made->status, 201);
    const auto body = nlohmann::json::parse(made->body);
    // Built by hand, since Register of the base fixture goes through the plain client.
    const std::string bearer = "Bearer " + body.at("account").get<std::string>() + "." +
                               body.at("token").get<std::string>();
    const httplib::Result listed = client->Post(
        "/v1/coins", {{"Authorization", bearer}},
        R"({"kind":"online.list","requestId":"0123456789abcdef0123456789abcdef","tableId":0,)"
        R"("seatToken":"","roundId":"","revision":0,"afterEvent":0})",
        "application/json");
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->status, 200);
    EXPECT_TRUE(nlohmann::json::parse(listed->body).at("ok").get<bool>());
}

TEST_F(CoinHttpsServerTest, AnUntrustedCertificateOrPlainHttpGetsNoAnswer) {
    const httplib::Result untrusted =
        TlsClient(false)->Post("/v1/register", "", "application/json");
    ASSERT_FALSE(untrusted);
    // The exact error matters: a refused connection would also give no result, but would say
    // nothing about the certificate.
    EXPECT_EQ(untrusted.error(), httplib::Error::SSLServerVerification);

    const httplib::Result plain = Client()->Post("/v1/register", "", "application/json");
    // Either no answer or an error status will do, as long as no account is made.
    EXPECT_FALSE(plain && plain->status == 201);
}

TEST_F(CoinHttpsServerTest, AServerWithoutAUsableKeyIsNotMade) {
    // A directory of its own, so that the second pair cannot replace the files of the first.
    std::filesystem::create_directories(dir / "other");
    const TestCertificate other = TestCertificate::Make(dir / "other");
    const struct {
        const char* why;
        std::string certificate;
        std::string key;
    } cases[] = {
        {"no such files", (dir / "none.pem").string(), (dir / "none.key").string()},
        {"a key of another certificate", certificate.certificate.string(), other.key.string()},
        {"the certificate as key", certificate.certificate.string(),
         certificate.certificate.string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        CoinHttpSettings settings;
        settings.tlsCertificate = c.certificate;
        settings.tlsKey = c.key;
        // The constructor itself must throw, before Start is called, so a bad key is reported
        // before a port is opened.
        EXPECT_THROW(CoinHttpServer(*service, *accounts, settings), std::runtime_error);
    }
}

}  // namespace
}  // namespace SorrelDesktop::Coin::Testing
