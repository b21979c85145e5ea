#pragma once

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdint>
#include <string>
#include <vector>

// A secret as the program sealed it on Linux before values were bound to their purpose: the
// version byte 1, a nonce, the ciphertext and the tag, only the version byte authenticated beside
// it, under the 32-byte `key` of protection.key.
inline std::vector<std::uint8_t> SealedUnbound(const std::string& key, const std::string& plain) {
    std::vector<std::uint8_t> sealed(1 + 12 + plain.size() + 16);
    sealed[0] = 1;
    RAND_bytes(sealed.data() + 1, 12);
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int length = 0;
    EVP_EncryptInit_ex(context, EVP_aes_256_gcm(), nullptr,
                       reinterpret_cast<const unsigned char*>(key.data()), sealed.data() + 1);
    EVP_EncryptUpdate(context, nullptr, &length, sealed.data(), 1);
    EVP_EncryptUpdate(context, sealed.data() + 13, &length,
                      reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size()));
    EVP_EncryptFinal_ex(context, sealed.data() + 13 + length, &length);
    EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_GET_TAG, 16, sealed.data() + 13 + plain.size());
    EVP_CIPHER_CTX_free(context);
    return sealed;
}
