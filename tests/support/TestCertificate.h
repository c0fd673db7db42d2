/*
 * Makes a P-256 key and a certificate signed with it through OpenSSL, then writes both as PEM
 * files and returns their paths. Make fills in the fields first and signs last, since the
 * signature covers all of them. Failures to make the key, sign or write throw, so a returned value
 * names two written files.
 */
#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace SorrelDesktop::Testing {

// A self-signed certificate for 127.0.0.1 and localhost with its key, made
// afresh for a test and written as PEM files into a directory.
struct TestCertificate {
    // Paths only: the caller owns the directory, and the files last as long as it does.
    std::filesystem::path certificate;
    std::filesystem::path key;

    static TestCertificate Make(const std::filesystem::path& directory) {
        const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
            EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"), EVP_PKEY_free);
        const std::unique_ptr<X509, decltype(&X509_free)> x509(X509_new(), X509_free);
        if (!pkey || !x509) {
            throw std::runtime_error("test certificate: no key");
        }
        // The field counts from zero, so 2 means X.509 version 3, which extensions require.
        X509_set_version(x509.get(), 2);
        ASN1_INTEGER_set(X509_get_serialNumber(x509.get()), 1);
        // Valid from a minute ago, so that a small clock difference does not matter, until a day
        // from now.
        X509_gmtime_adj(X509_getm_notBefore(x509.get()), -60);
        X509_gmtime_adj(X509_getm_notAfter(x509.get()), 24 * 3600);
        X509_set_pubkey(x509.get(), pkey.get());
        X509_NAME* name = X509_get_subject_name(x509.get());
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
        // The issuer is copied from the subject, so the common name must be added before this.
        X509_set_issuer_name(x509.get(), name);
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, x509.get(), x509.get(), nullptr, nullptr, 0);
        // Clients match the host against these alternative names, and the numeric address needs an
        // entry of type IP.
        X509_EXTENSION* names = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name,
                                                    "IP:127.0.0.1,DNS:localhost");
        if (names == nullptr || X509_add_ext(x509.get(), names, -1) != 1 ||
            X509_sign(x509.get(), pkey.get(), EVP_sha256()) == 0) {
            X509_EXTENSION_free(names);
            throw std::runtime_error("test certificate: cannot sign");
        }
        // X509_add_ext stored its own copy, so this one is freed here as well as on failure.
        X509_EXTENSION_free(names);

        TestCertificate made{directory / "cert.pem", directory / "key.pem"};
        Write(made.certificate, [&](FILE* file) { return PEM_write_X509(file, x509.get()); });
        Write(made.key, [&](FILE* file) {
            // Without a cipher the key is written unencrypted, so it loads without a passphrase.
            return PEM_write_PrivateKey(file, pkey.get(), nullptr, nullptr, 0, nullptr, nullptr);
        });
        return made;
    }

  private:
    // The writer returns 1 on success, as the PEM functions do. The file is closed before a
    // failure is thrown.
    template <class Writer>
    static void Write(const std::filesystem::path& path, Writer write) {
        FILE* file = std::fopen(path.c_str(), "wb");
        const bool written = file != nullptr && write(file) == 1;
        if (file != nullptr) {
            std::fclose(file);
        }
        if (!written) {
            throw std::runtime_error("test certificate: cannot write " + path.string());
        }
    }
};

}  // namespace SorrelDesktop::Testing
