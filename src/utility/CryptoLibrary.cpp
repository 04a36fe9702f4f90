#include "utility/CryptoLibrary.h"

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/stack.h>
#include <openssl/x509.h>

#include <dlfcn.h>
#include <string.h>

namespace gantrel::utility {

const SharedLibrary& CryptoLibrary::library()
{
    // Never closed: libcrypto stays for the program's life, as a linked library would (libssl,
    // opened later by Qt or libcurl, shares it). A failed open throws out of the
    // initialisation, so the next call tries again.
    static const SharedLibrary* const opened = new SharedLibrary(open(FILE_NAME));
    return *opened;
}

SharedLibrary CryptoLibrary::open(const char* fileName)
{
    return SharedLibrary::open<Unavailable>(fileName, std::string("OpenSSL is not available: ") + fileName
                                                          + " could not be loaded: ");
}

bool CryptoLibrary::isLoaded()
{
    void* handle = ::dlopen(FILE_NAME, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    ::dlclose(handle);
    return true;
}

} // namespace gantrel::utility

using gantrel::utility::CryptoLibrary;

// Each forwarder binds its function on its first call and calls it.
#define GANTREL_CRYPTO_CALL(name) \
    static const auto real = \
        CryptoLibrary::library().function<CryptoLibrary::Unavailable, decltype(&::name)>(#name, "OpenSSL"); \
    return real

extern "C" {

BIO* BIO_new(const BIO_METHOD* type)
{
    GANTREL_CRYPTO_CALL(BIO_new)(type);
}
BIO* BIO_new_mem_buf(const void* buf, int len)
{
    GANTREL_CRYPTO_CALL(BIO_new_mem_buf)(buf, len);
}
const BIO_METHOD* BIO_s_mem(void)
{
    GANTREL_CRYPTO_CALL(BIO_s_mem)();
}
long BIO_ctrl(BIO* bp, int cmd, long larg, void* parg)
{
    GANTREL_CRYPTO_CALL(BIO_ctrl)(bp, cmd, larg, parg);
}
int BIO_free(BIO* a)
{
    GANTREL_CRYPTO_CALL(BIO_free)(a);
}

int CRYPTO_memcmp(const void* in_a, const void* in_b, size_t len)
{
    GANTREL_CRYPTO_CALL(CRYPTO_memcmp)(in_a, in_b, len);
}
// Wiping needs no libcrypto: destructors wipe key buffers while an error that the missing
// library raised unwinds, and they must not throw again.
void OPENSSL_cleanse(void* ptr, size_t len)
{
    ::explicit_bzero(ptr, len);
}
int RAND_bytes(unsigned char* buf, int num)
{
    GANTREL_CRYPTO_CALL(RAND_bytes)(buf, num);
}

void OPENSSL_thread_stop(void)
{
    // A process that never loaded libcrypto keeps no OpenSSL state on any thread.
    if (CryptoLibrary::isLoaded()) {
        GANTREL_CRYPTO_CALL(OPENSSL_thread_stop)();
    }
}

int OPENSSL_sk_num(const OPENSSL_STACK* st)
{
    GANTREL_CRYPTO_CALL(OPENSSL_sk_num)(st);
}
void* OPENSSL_sk_value(const OPENSSL_STACK* st, int i)
{
    GANTREL_CRYPTO_CALL(OPENSSL_sk_value)(st, i);
}
void OPENSSL_sk_pop_free(OPENSSL_STACK* st, void (*func)(void*))
{
    GANTREL_CRYPTO_CALL(OPENSSL_sk_pop_free)(st, func);
}

EVP_CIPHER_CTX* EVP_CIPHER_CTX_new(void)
{
    GANTREL_CRYPTO_CALL(EVP_CIPHER_CTX_new)();
}
void EVP_CIPHER_CTX_free(EVP_CIPHER_CTX* c)
{
    GANTREL_CRYPTO_CALL(EVP_CIPHER_CTX_free)(c);
}
int EVP_CIPHER_CTX_set_padding(EVP_CIPHER_CTX* c, int pad)
{
    GANTREL_CRYPTO_CALL(EVP_CIPHER_CTX_set_padding)(c, pad);
}

int EVP_CipherInit_ex(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, ENGINE* impl, const unsigned char* key,
                      const unsigned char* iv, int enc)
{
    GANTREL_CRYPTO_CALL(EVP_CipherInit_ex)(ctx, cipher, impl, key, iv, enc);
}
int EVP_CipherUpdate(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl, const unsigned char* in, int inl)
{
    GANTREL_CRYPTO_CALL(EVP_CipherUpdate)(ctx, out, outl, in, inl);
}
int EVP_CipherFinal_ex(EVP_CIPHER_CTX* ctx, unsigned char* outm, int* outl)
{
    GANTREL_CRYPTO_CALL(EVP_CipherFinal_ex)(ctx, outm, outl);
}
int EVP_EncryptInit_ex(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, ENGINE* impl, const unsigned char* key,
                       const unsigned char* iv)
{
    GANTREL_CRYPTO_CALL(EVP_EncryptInit_ex)(ctx, cipher, impl, key, iv);
}
int EVP_EncryptUpdate(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl, const unsigned char* in, int inl)
{
    GANTREL_CRYPTO_CALL(EVP_EncryptUpdate)(ctx, out, outl, in, inl);
}
int EVP_EncryptFinal_ex(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl)
{
    GANTREL_CRYPTO_CALL(EVP_EncryptFinal_ex)(ctx, out, outl);
}
int EVP_DecryptInit_ex(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, ENGINE* impl, const unsigned char* key,
                       const unsigned char* iv)
{
    GANTREL_CRYPTO_CALL(EVP_DecryptInit_ex)(ctx, cipher, impl, key, iv);
}
int EVP_DecryptUpdate(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl, const unsigned char* in, int inl)
{
    GANTREL_CRYPTO_CALL(EVP_DecryptUpdate)(ctx, out, outl, in, inl);
}
int EVP_DecryptFinal_ex(EVP_CIPHER_CTX* ctx, unsigned char* outm, int* outl)
{
    GANTREL_CRYPTO_CALL(EVP_DecryptFinal_ex)(ctx, outm, outl);
}

const EVP_CIPHER* EVP_aes_128_cbc(void)
{
    GANTREL_CRYPTO_CALL(EVP_aes_128_cbc)();
}
const EVP_CIPHER* EVP_aes_192_cbc(void)
{
    GANTREL_CRYPTO_CALL(EVP_aes_192_cbc)();
}
const EVP_CIPHER* EVP_aes_256_cbc(void)
{
    GANTREL_CRYPTO_CALL(EVP_aes_256_cbc)();
}
const EVP_CIPHER* EVP_aes_128_ecb(void)
{
    GANTREL_CRYPTO_CALL(EVP_aes_128_ecb)();
}
const EVP_CIPHER* EVP_aes_192_ecb(void)
{
    GANTREL_CRYPTO_CALL(EVP_aes_192_ecb)();
}
const EVP_CIPHER* EVP_aes_256_ecb(void)
{
    GANTREL_CRYPTO_CALL(EVP_aes_256_ecb)();
}
const EVP_MD* EVP_sha1(void)
{
    GANTREL_CRYPTO_CALL(EVP_sha1)();
}
const EVP_MD* EVP_sha512(void)
{
    GANTREL_CRYPTO_CALL(EVP_sha512)();
}

int EVP_Digest(const void* data, size_t count, unsigned char* md, unsigned int* size, const EVP_MD* type, ENGINE* impl)
{
    GANTREL_CRYPTO_CALL(EVP_Digest)(data, count, md, size, type, impl);
}
unsigned char* HMAC(const EVP_MD* evp_md, const void* key, int key_len, const unsigned char* data, size_t data_len,
                    unsigned char* md, unsigned int* md_len)
{
    GANTREL_CRYPTO_CALL(HMAC)(evp_md, key, key_len, data, data_len, md, md_len);
}
int PKCS5_PBKDF2_HMAC(const char* pass, int passlen, const unsigned char* salt, int saltlen, int iter,
                      const EVP_MD* digest, int keylen, unsigned char* out)
{
    GANTREL_CRYPTO_CALL(PKCS5_PBKDF2_HMAC)(pass, passlen, salt, saltlen, iter, digest, keylen, out);
}
int PKCS5_PBKDF2_HMAC_SHA1(const char* pass, int passlen, const unsigned char* salt, int saltlen, int iter, int keylen,
                           unsigned char* out)
{
    GANTREL_CRYPTO_CALL(PKCS5_PBKDF2_HMAC_SHA1)(pass, passlen, salt, saltlen, iter, keylen, out);
}

X509* d2i_X509(X509** a, const unsigned char** in, long len)
{
    GANTREL_CRYPTO_CALL(d2i_X509)(a, in, len);
}
int X509_up_ref(X509* x)
{
    GANTREL_CRYPTO_CALL(X509_up_ref)(x);
}
void X509_free(X509* a)
{
    GANTREL_CRYPTO_CALL(X509_free)(a);
}
void X509_INFO_free(X509_INFO* a)
{
    GANTREL_CRYPTO_CALL(X509_INFO_free)(a);
}
STACK_OF(X509_INFO) * PEM_X509_INFO_read_bio(BIO* bp, STACK_OF(X509_INFO) * sk, pem_password_cb* cb, void* u)
{
    GANTREL_CRYPTO_CALL(PEM_X509_INFO_read_bio)(bp, sk, cb, u);
}
int PEM_write_bio_X509(BIO* out, const X509* x)
{
    GANTREL_CRYPTO_CALL(PEM_write_bio_X509)(out, x);
}

} // extern "C"
