/*
 * Makes throwaway certificates for the tests by running the openssl command line, and watches
 * freed memory for given texts. A test usually takes a folder from scratch_folder, may create an
 * authority with make_ca, and passes it to make_pfx as issuer; without one the certificate signs
 * itself. pfx_with_password repacks an existing file in memory through the OpenSSL library. The
 * memory watch works through variables shared by the whole process, so only one watch can be
 * active at a time.
 */
#include "pfx_fixture.h"

#include <gtest/gtest.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string_view>

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's allocator interface (the compiler ships no header of it).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                              void (*free_hook)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void* p);
}
#endif
#include <stdexcept>

#include "runtime/text.h"
#include "transport/fiscal/certificate.h"

namespace fiscal_test {

namespace {

// The tool's output is dropped, so the command in the exception is the only clue to a failure.
// Callers wrap paths and names in single quotes, so these must not contain one.
void run(const std::string& command)
{
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
        throw std::runtime_error("command failed: " + command);
}

// The hook stays installed once set, and this flag decides whether it looks at a block.
std::atomic<bool> watching{false};
std::atomic<int> watched_hits{0};
std::vector<std::string> watched_texts;  // set before watching, left until the next watch

#if defined(__SANITIZE_ADDRESS__)
void on_malloc(const volatile void*, std::size_t) {}

// Runs while the block's bytes can still be read. The view avoids a copy, so the hook itself
// neither allocates nor frees.
void on_free(const volatile void* block)
{
    if (!block || !watching.load())
        return;
    const std::string_view bytes(static_cast<const char*>(const_cast<const void*>(block)),
                                 __sanitizer_get_allocated_size(block));
    // A block counts once, however many of the texts it holds. An empty text would match every
    // block.
    for (const std::string& text : watched_texts)
        if (bytes.find(text) != std::string_view::npos) {
            ++watched_hits;
            return;
        }
}
#endif

}  // namespace

// Lets a test ask first: without AddressSanitizer no hook is installed, and found() would report 0
// whatever was freed.
bool freed_memory_watch::available()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#else
    return false;
#endif
}

freed_memory_watch::freed_memory_watch(const std::vector<std::string>& texts)
{
    watched_texts = texts;
    watched_hits = 0;
#if defined(__SANITIZE_ADDRESS__)
    static std::once_flag once;
    // A second installation would call on_free twice for each block and double the count.
    std::call_once(once, [] { __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free); });
#endif
    // Comes last because the hook reads the texts as soon as the flag is up.
    watching = true;
}

freed_memory_watch::~freed_memory_watch() { watching = false; }

int freed_memory_watch::found() const { return watched_hits.load(); }

std::string pfx_with_password(const std::string& pfx, const std::string& password,
                              const std::string& new_password)
{
    const fiscal::certificate c = fiscal::certificate::from_pfx(pfx, password);
    // The stack only borrows the certificates, which c still owns. That is why sk_X509_free below
    // releases the stack and not its elements.
    STACK_OF(X509)* chain = sk_X509_new_null();
    for (X509* x : c.chain())
        sk_X509_push(chain, x);
    PKCS12* p12 = PKCS12_create(new_password.c_str(), nullptr, c.private_key(), c.x509(), chain, 0, 0, 0, 0, 0);
    sk_X509_free(chain);
    if (!p12)
        throw std::runtime_error("PKCS12_create failed");
    unsigned char* der = nullptr;
    // Given a null pointer, i2d_PKCS12 allocates the buffer itself, and OPENSSL_free must release
    // it after the copy.
    const int n = i2d_PKCS12(p12, &der);
    PKCS12_free(p12);
    if (n <= 0)
        throw std::runtime_error("i2d_PKCS12 failed");
    std::string bytes(reinterpret_cast<char*>(der), static_cast<std::size_t>(n));
    OPENSSL_free(der);
    return bytes;
}

std::filesystem::path scratch_folder(const std::string& name)
{
    // The process id keeps parallel runs apart; removing the folder first clears leftovers of an
    // earlier process with the same id.
    const auto folder = std::filesystem::temp_directory_path() /
                        ("varnel-fiscal-" + std::to_string(getpid()) + "-" + name);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

test_ca make_ca(const std::filesystem::path& folder, const std::string& name, const test_ca* issuer)
{
    const std::string base = (folder / ("ca-" + name)).string();
    const std::string subject = "'/C=BR/O=Teste/CN=" + name + "'";
    if (!issuer) {
        run("openssl req -x509 -newkey rsa:2048 -nodes -keyout '" + base + ".key' -out '" + base +
            ".crt' -days 3650 -subj " + subject);
        return {base + ".crt", base + ".key"};
    }
    run("openssl req -new -newkey rsa:2048 -nodes -keyout '" + base + ".key' -out '" + base + ".csr' -subj " +
        subject);
    // These extensions let the certificate act as an issuer when a chain is checked. The file is
    // closed at the end of the statement, before openssl reads it.
    std::ofstream(base + ".ext") << "basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n";
    // The serial comes from the name's length: five letters give 0x50C, so names of equal length
    // share a serial.
    run("openssl x509 -req -in '" + base + ".csr' -CA '" + issuer->certificate.string() + "' -CAkey '" +
        issuer->key.string() + "' -set_serial 0x" + std::to_string(name.size()) + "0C" + " -days 3650 -extfile '" +
        base + ".ext' -out '" + base + ".crt'");
    return {base + ".crt", base + ".key"};
}

pfx_file make_pfx(const std::filesystem::path& folder, const pfx_options& o)
{
    // File names come from the serial, so two certificates in one folder need different ones.
    const std::string base = (folder / ("cert-" + o.serial_hex)).string();
    const std::string subject = "'/C=BR/O=Teste/CN=" + o.common_name + "'";
    if (!o.issuer) {
        run("openssl req -x509 -newkey rsa:2048 -nodes -keyout '" + base + ".key' -out '" + base +
            ".crt' -days " + std::to_string(o.days) + " -set_serial 0x" + o.serial_hex + " -subj " + subject +
            (o.subject_alt_name.empty() ? "" : " -addext 'subjectAltName=" + o.subject_alt_name + "'"));
    } else {
        run("openssl req -new -newkey rsa:2048 -nodes -keyout '" + base + ".key' -out '" + base + ".csr' -subj " +
            subject);
        // Without an alternative name the file holds just an empty line, so -extfile has something
        // to open in both cases.
        std::ofstream(base + ".ext") << (o.subject_alt_name.empty() ? "" : "subjectAltName=" + o.subject_alt_name)
                                     << "\n";
        run("openssl x509 -req -in '" + base + ".csr' -CA '" + o.issuer->certificate.string() + "' -CAkey '" +
            o.issuer->key.string() + "' -set_serial 0x" + o.serial_hex + " -days " + std::to_string(o.days) +
            " -extfile '" + base + ".ext' -out '" + base + ".crt'");
    }
    pfx_file f;
    f.path = base + ".pfx";
    run(std::string("openssl pkcs12 -export") + (o.legacy ? " -legacy" : "") + " -inkey '" + base +
        ".key' -in '" + base + ".crt' -out '" + f.path.string() + "' -passout 'pass:" +
        o.password + "'");
    f.bytes = runtime::read_file_bytes(f.path);
    f.certificate_pem = runtime::read_file_bytes(base + ".crt");
    // The loose key is no longer needed, since the pfx now contains it. make_ca keeps its key
    // because later certificates are signed with it.
    std::filesystem::remove(base + ".key");
    return f;
}

}  // namespace fiscal_test
