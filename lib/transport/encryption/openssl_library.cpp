/*
 * Fills one table of libcrypto function pointers at run time and hands it out by reference. The
 * first openSsl() call constructs a static holder, and load() runs on every call before the table
 * is returned. The binding callback resolves the names into a local table and publishes it with a
 * single assignment.
 */
#include "lib/transport/encryption/openssl_library.h"

#include <openssl/opensslv.h>

namespace quillo {
namespace {

// The library's file name carries the major version its ABI keeps.
static_assert(OPENSSL_VERSION_MAJOR == 3, "the file name below names libcrypto 3");
const QString kFileName = QStringLiteral("libcrypto.so.3");

// A field added to OpenSslFunctions needs its own line here, or it stays nullptr. The compiler
// does not check the string against the field beside it.
void bindOpenSsl(const LibrarySymbols& symbols, OpenSslFunctions& ssl)
{
    symbols.bind(ssl.RAND_bytes, "RAND_bytes");
    symbols.bind(ssl.RAND_priv_bytes, "RAND_priv_bytes");
    symbols.bind(ssl.OPENSSL_cleanse, "OPENSSL_cleanse");
    symbols.bind(ssl.EVP_PKEY_new_raw_private_key, "EVP_PKEY_new_raw_private_key");
    symbols.bind(ssl.EVP_PKEY_new_raw_public_key, "EVP_PKEY_new_raw_public_key");
    symbols.bind(ssl.EVP_PKEY_get_raw_public_key, "EVP_PKEY_get_raw_public_key");
    symbols.bind(ssl.EVP_PKEY_free, "EVP_PKEY_free");
    symbols.bind(ssl.EVP_PKEY_CTX_new, "EVP_PKEY_CTX_new");
    symbols.bind(ssl.EVP_PKEY_CTX_free, "EVP_PKEY_CTX_free");
    symbols.bind(ssl.EVP_PKEY_derive_init, "EVP_PKEY_derive_init");
    symbols.bind(ssl.EVP_PKEY_derive_set_peer, "EVP_PKEY_derive_set_peer");
    symbols.bind(ssl.EVP_PKEY_derive, "EVP_PKEY_derive");
    symbols.bind(ssl.EVP_MD_CTX_new, "EVP_MD_CTX_new");
    symbols.bind(ssl.EVP_MD_CTX_free, "EVP_MD_CTX_free");
    symbols.bind(ssl.EVP_DigestVerifyInit, "EVP_DigestVerifyInit");
    symbols.bind(ssl.EVP_DigestVerify, "EVP_DigestVerify");
    symbols.bind(ssl.EVP_KDF_fetch, "EVP_KDF_fetch");
    symbols.bind(ssl.EVP_KDF_free, "EVP_KDF_free");
    symbols.bind(ssl.EVP_KDF_CTX_new, "EVP_KDF_CTX_new");
    symbols.bind(ssl.EVP_KDF_CTX_free, "EVP_KDF_CTX_free");
    symbols.bind(ssl.EVP_KDF_derive, "EVP_KDF_derive");
    symbols.bind(ssl.OSSL_PARAM_construct_utf8_string, "OSSL_PARAM_construct_utf8_string");
    symbols.bind(ssl.OSSL_PARAM_construct_octet_string, "OSSL_PARAM_construct_octet_string");
    symbols.bind(ssl.OSSL_PARAM_construct_end, "OSSL_PARAM_construct_end");
    symbols.bind(ssl.EVP_CIPHER_fetch, "EVP_CIPHER_fetch");
    symbols.bind(ssl.EVP_CIPHER_CTX_new, "EVP_CIPHER_CTX_new");
    symbols.bind(ssl.EVP_CIPHER_CTX_free, "EVP_CIPHER_CTX_free");
    // OpenSSL 3 exports this name; EVP_CIPHER_CTX_iv_length is only a macro there, so a lookup by
    // that name would find nothing.
    symbols.bind(ssl.EVP_CIPHER_CTX_get_iv_length, "EVP_CIPHER_CTX_get_iv_length");
    symbols.bind(ssl.EVP_CIPHER_CTX_ctrl, "EVP_CIPHER_CTX_ctrl");
    symbols.bind(ssl.EVP_EncryptInit_ex, "EVP_EncryptInit_ex");
    symbols.bind(ssl.EVP_EncryptUpdate, "EVP_EncryptUpdate");
    symbols.bind(ssl.EVP_EncryptFinal_ex, "EVP_EncryptFinal_ex");
    symbols.bind(ssl.EVP_DecryptInit_ex, "EVP_DecryptInit_ex");
    symbols.bind(ssl.EVP_DecryptUpdate, "EVP_DecryptUpdate");
    symbols.bind(ssl.EVP_DecryptFinal_ex, "EVP_DecryptFinal_ex");
}

// The callback captures this, so the object must stay where it was built. functions is declared
// before library so that it exists first and is destroyed last.
struct OpenSslLibrary {
    OpenSslFunctions functions;
    LazyLibrary library{QStringLiteral("OpenSsl"), kFileName, [this](const LibrarySymbols& symbols) {
                            // If a bind throws halfway, the assignment is never reached and
                            // functions keeps its null pointers instead of a half-filled table.
                            OpenSslFunctions bound;
                            bindOpenSsl(symbols, bound);
                            functions = bound;
                        }};
};

}  // namespace

const OpenSslFunctions& openSsl()
{
    static OpenSslLibrary ssl;
    ssl.library.load();
    return ssl.functions;
}

}  // namespace quillo
