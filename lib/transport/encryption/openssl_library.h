#pragma once

#include "lib/base/lazy_library.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

namespace quillo {

// The libcrypto functions the encryption calls: X25519 agreement, Ed25519
// verification, HKDF, AES-256-GCM, random bytes and wiping. Named as in
// OpenSSL.
struct OpenSslFunctions {
    decltype(&::RAND_bytes) RAND_bytes = nullptr;
    decltype(&::RAND_priv_bytes) RAND_priv_bytes = nullptr;
    decltype(&::OPENSSL_cleanse) OPENSSL_cleanse = nullptr;
    decltype(&::EVP_PKEY_new_raw_private_key) EVP_PKEY_new_raw_private_key = nullptr;
    decltype(&::EVP_PKEY_new_raw_public_key) EVP_PKEY_new_raw_public_key = nullptr;
    decltype(&::EVP_PKEY_get_raw_public_key) EVP_PKEY_get_raw_public_key = nullptr;
    decltype(&::EVP_PKEY_free) EVP_PKEY_free = nullptr;
    decltype(&::EVP_PKEY_CTX_new) EVP_PKEY_CTX_new = nullptr;
    decltype(&::EVP_PKEY_CTX_free) EVP_PKEY_CTX_free = nullptr;
    decltype(&::EVP_PKEY_derive_init) EVP_PKEY_derive_init = nullptr;
    decltype(&::EVP_PKEY_derive_set_peer) EVP_PKEY_derive_set_peer = nullptr;
    decltype(&::EVP_PKEY_derive) EVP_PKEY_derive = nullptr;
    decltype(&::EVP_MD_CTX_new) EVP_MD_CTX_new = nullptr;
    decltype(&::EVP_MD_CTX_free) EVP_MD_CTX_free = nullptr;
    decltype(&::EVP_DigestVerifyInit) EVP_DigestVerifyInit = nullptr;
    decltype(&::EVP_DigestVerify) EVP_DigestVerify = nullptr;
    decltype(&::EVP_KDF_fetch) EVP_KDF_fetch = nullptr;
    decltype(&::EVP_KDF_free) EVP_KDF_free = nullptr;
    decltype(&::EVP_KDF_CTX_new) EVP_KDF_CTX_new = nullptr;
    decltype(&::EVP_KDF_CTX_free) EVP_KDF_CTX_free = nullptr;
    decltype(&::EVP_KDF_derive) EVP_KDF_derive = nullptr;
    decltype(&::OSSL_PARAM_construct_utf8_string) OSSL_PARAM_construct_utf8_string = nullptr;
    decltype(&::OSSL_PARAM_construct_octet_string) OSSL_PARAM_construct_octet_string = nullptr;
    decltype(&::OSSL_PARAM_construct_end) OSSL_PARAM_construct_end = nullptr;
    decltype(&::EVP_CIPHER_fetch) EVP_CIPHER_fetch = nullptr;
    decltype(&::EVP_CIPHER_CTX_new) EVP_CIPHER_CTX_new = nullptr;
    decltype(&::EVP_CIPHER_CTX_free) EVP_CIPHER_CTX_free = nullptr;
    decltype(&::EVP_CIPHER_CTX_get_iv_length) EVP_CIPHER_CTX_get_iv_length = nullptr;
    decltype(&::EVP_CIPHER_CTX_ctrl) EVP_CIPHER_CTX_ctrl = nullptr;
    decltype(&::EVP_EncryptInit_ex) EVP_EncryptInit_ex = nullptr;
    decltype(&::EVP_EncryptUpdate) EVP_EncryptUpdate = nullptr;
    decltype(&::EVP_EncryptFinal_ex) EVP_EncryptFinal_ex = nullptr;
    decltype(&::EVP_DecryptInit_ex) EVP_DecryptInit_ex = nullptr;
    decltype(&::EVP_DecryptUpdate) EVP_DecryptUpdate = nullptr;
    decltype(&::EVP_DecryptFinal_ex) EVP_DecryptFinal_ex = nullptr;
};

// libcrypto, opened on the first handshake or envelope rather than with the
// app: linked, it bound its thousands of symbols while the application
// library loaded, a few milliseconds before every first frame. The first
// openSsl() opens it and resolves the whole table; a missing library or
// function is logged once under "[OpenSsl]" and every call throws
// LibraryUnavailableError with the same reason. Safe to call from any thread.
const OpenSslFunctions& openSsl();

}  // namespace quillo
