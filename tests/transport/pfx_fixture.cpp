#include "pfx_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "runtime/text.h"

namespace fiscal_test {

namespace {

void run(const std::string& command)
{
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
        throw std::runtime_error("command failed: " + command);
}

}  // namespace

std::filesystem::path scratch_folder(const std::string& name)
{
    const auto folder = std::filesystem::temp_directory_path() /
                        ("varnel-fiscal-" + std::to_string(getpid()) + "-" + name);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

test_ca make_ca(const std::filesystem::path& folder, const std::string& name)
{
    const std::string base = (folder / ("ca-" + name)).string();
    run("openssl req -x509 -newkey rsa:2048 -nodes -keyout '" + base + ".key' -out '" + base +
        ".crt' -days 3650 -subj '/C=BR/O=Teste/CN=" + name + "'");
    return {base + ".crt", base + ".key"};
}

pfx_file make_pfx(const std::filesystem::path& folder, const pfx_options& o)
{
    const std::string base = (folder / ("cert-" + o.serial_hex)).string();
    const std::string subject = "'/C=BR/O=Teste/CN=" + o.common_name + "'";
    if (!o.issuer) {
        run("openssl req -x509 -newkey rsa:2048 -nodes -keyout '" + base + ".key' -out '" + base +
            ".crt' -days " + std::to_string(o.days) + " -set_serial 0x" + o.serial_hex + " -subj " + subject +
            (o.subject_alt_name.empty() ? "" : " -addext 'subjectAltName=" + o.subject_alt_name + "'"));
    } else {
        run("openssl req -new -newkey rsa:2048 -nodes -keyout '" + base + ".key' -out '" + base + ".csr' -subj " +
            subject);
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
    std::filesystem::remove(base + ".key");
    return f;
}

}  // namespace fiscal_test
