/*
 * Renders a message as MIME text and hands it to an SMTP server through libcurl. Sending first
 * checks the host, port and recipients, then builds the whole text in memory, and only then sets
 * up the handle, which pulls that text through a read callback. Blind-copy recipients reach the
 * SMTP envelope but no header. The CA file path is shared by all threads under a mutex and is read
 * afresh for each send. A failed transfer is thrown as mail_error with the stage it had reached.
 */
#include "runtime/mail.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <random>

#include "runtime/base64.h"
#include "runtime/text.h"

namespace runtime {

namespace {

// Guards ca_file_path, which one thread may set while another is sending.
std::mutex ca_mutex;
std::filesystem::path ca_file_path;

void global_init()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct curl_deleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct slist_deleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// Strips tabs, line breaks and other control bytes as well as spaces. The unsigned cast matters:
// where char is signed, the bytes of accented UTF-8 letters are negative and would count as
// blanks.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return s;
}

bool is_ascii(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

const char* charset_name(code_page cp)
{
    switch (cp) {
    case code_page::windows1252: return "windows-1252";
    case code_page::latin1: return "ISO-8859-1";
    case code_page::utf8: break;
    }
    return "UTF-8";
}

std::string in_charset(std::string_view utf8, code_page cp)
{
    return cp == code_page::utf8 ? std::string(utf8) : from_utf8(utf8, cp);
}

// One UTF-8 character's length from its lead byte; a stray byte counts alone.
std::size_t char_length(unsigned char lead)
{
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

// RFC 2047 encoded words, each at most 75 characters, never splitting a character.
std::string encode_header_text(std::string_view utf8, code_page cp)
{
    // ASCII text goes out as it is, unless it holds a line break: that would end the header line,
    // so such text is encoded too.
    if (is_ascii(utf8) && utf8.find_first_of("\r\n") == std::string_view::npos)
        return std::string(utf8);
    const std::string prefix = std::string("=?") + charset_name(cp) + "?B?";
    constexpr std::size_t max_bytes = 45;  // 60 Base64 characters
    std::string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::size_t end = i;
        std::string chunk;
        while (end < utf8.size()) {
            // Limited to what is left, so a character cut off at the end of the text cannot carry
            // end past it.
            const std::size_t n = std::min(char_length(static_cast<unsigned char>(utf8[end])),
                                           utf8.size() - end);
            std::string next = in_charset(utf8.substr(end, n), cp);
            // The limit applies to the converted bytes: "é" counts two in UTF-8 but one in
            // Windows-1252. An empty chunk takes its character whatever the size, so each pass
            // moves forward and the outer loop ends.
            if (!chunk.empty() && chunk.size() + next.size() > max_bytes)
                break;
            chunk += next;
            end += n;
        }
        // A line break followed by a space continues the header. Readers drop the blank between
        // neighbouring encoded words, so the pieces join without a gap.
        if (!out.empty())
            out += "\r\n ";
        out += prefix + base64_encode(chunk) + "?=";
        i = end;
    }
    return out;
}

std::string base64_lines(std::string_view bytes)
{
    const std::string b = base64_encode(bytes);
    std::string out;
    // MIME allows at most 76 characters on a Base64 line, which hold 57 bytes. For example, 100
    // bytes give 136 characters, written as lines of 76 and 60. Empty input gives no line.
    for (std::size_t i = 0; i < b.size(); i += 76)
        out += b.substr(i, 76) + "\r\n";
    return out;
}

// Tells whether the text can travel unencoded: ASCII only, no NUL, and no line longer than the 998
// characters SMTP permits before the line end. A line of 998 passes, one of 999 does not.
bool fits_7bit(std::string_view crlf_text)
{
    if (!is_ascii(crlf_text))
        return false;
    std::size_t line = 0;
    for (char c : crlf_text) {
        if (c == '\n' || c == '\r') {
            line = 0;
        } else if (c == '\0' || ++line > 998) {
            return false;
        }
    }
    return true;
}

std::string text_part(const mail_message& m)
{
    // Converted before the 7-bit test and the encoding, since both must work on the bytes of the
    // charset that the header declares.
    const std::string body = normalize_line_ends(in_charset(m.body, m.charset));
    std::string out = std::string("Content-Type: text/plain; charset=") + charset_name(m.charset) +
                      "\r\n";
    if (fits_7bit(body)) {
        out += "Content-Transfer-Encoding: 7bit\r\n\r\n" + body;
        // A multipart boundary must start on a line of its own, so a body without a final line
        // end, or an empty one, gets one here.
        if (body.size() < 2 || body.compare(body.size() - 2, 2, "\r\n") != 0)
            out += "\r\n";
    } else {
        out += "Content-Transfer-Encoding: base64\r\n\r\n" + base64_lines(body);
    }
    return out;
}

std::string rfc5322_date(std::time_t t)
{
    // Mail dates need English names, which strftime would take from the process's locale.
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm local{}, utc{};
    localtime_r(&t, &local);
    gmtime_r(&t, &utc);
    // tm_gmtoff is in seconds east of UTC. The sign is printed apart from the size, so that hours
    // and minutes both come out positive: -12600 gives -210 minutes and prints as -0330.
    const long offset_min = local.tm_gmtoff / 60;
    const long a = offset_min < 0 ? -offset_min : offset_min;
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld",
                  days[local.tm_wday], local.tm_mday, months[local.tm_mon], local.tm_year + 1900,
                  local.tm_hour, local.tm_min, local.tm_sec, offset_min < 0 ? '-' : '+', a / 60,
                  a % 60);
    return text;
}

// Gives 20 hexadecimal digits for the Message-ID and the multipart boundary. The counter keeps
// tokens of one process apart even if the random numbers repeat, until it wraps after 65536 calls;
// it is atomic because sends may run on several threads.
std::string random_token()
{
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    char text[64];
    std::snprintf(text, sizeof text, "%08x%08x%04x", rd(), rd(), counter++ & 0xffff);
    return text;
}

std::string join(const std::vector<std::string>& items, const char* separator)
{
    std::string out;
    for (const auto& s : items) {
        if (!out.empty())
            out += separator;
        out += s;
    }
    return out;
}

// The right-hand side of the Message-ID. A sender without "@", or with nothing after it, gives
// "localhost", so the header keeps its form.
std::string domain_of(std::string_view address)
{
    const std::string a = bare_address(address);
    const auto at = a.rfind('@');
    return at == std::string::npos || at + 1 == a.size() ? "localhost" : a.substr(at + 1);
}

// A header line must carry no line break of its own: a value typed with one would start a
// header of the sender's choosing.
std::string header_value(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c == '\r' || c == '\n')
            c = ' ';
    return out;
}

// libcurl opens the session (greeting, EHLO, STARTTLS, login) before the envelope; a timeout or
// a dropped line counts as connecting only while no TCP connection stood.
mail_stage stage_of(CURL* c, CURLcode rc)
{
    // These codes count as connecting even when a TCP connection had been made, as with a
    // certificate that fails verification.
    switch (rc) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_GOT_NOTHING:
        return mail_stage::connecting;
    default:
        break;
    }
    // The connect time stays 0 until TCP is up, so a timeout before that counts as connecting and
    // one after it as sending. Login failures are excluded by name and always count as sending.
    curl_off_t connected = 0;
    if (curl_easy_getinfo(c, CURLINFO_CONNECT_TIME_T, &connected) == CURLE_OK && connected == 0 &&
        rc != CURLE_LOGIN_DENIED && rc != CURLE_AUTH_ERROR)
        return mail_stage::connecting;
    return mail_stage::sending;
}

// libcurl takes the EHLO name from the URL's path.
std::string helo_path(std::string_view name)
{
    std::string out;
    // Other bytes are escaped because "/" or "?" would change how the URL is parsed: "my pc" gives
    // "/my%20pc". A blank name gives no path, and libcurl then chooses the EHLO name itself.
    for (unsigned char c : trim(name)) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_') {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out.empty() ? out : "/" + out;
}

// A read position in text owned by the caller, which must outlive the transfer.
struct upload {
    const std::string* data;
    std::size_t offset = 0;
};

// Copies the next piece, at most what the buffer holds. Once the offset reaches the end it returns
// 0, which libcurl takes as the end of the message.
std::size_t read_upload(char* buffer, std::size_t size, std::size_t count, void* user)
{
    auto* u = static_cast<upload*>(user);
    const std::size_t n = std::min(size * count, u->data->size() - u->offset);
    std::memcpy(buffer, u->data->data() + u->offset, n);
    u->offset += n;
    return n;
}

}  // namespace

std::vector<std::string> split_addresses(std::string_view list)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    bool quoted = false;
    // Runs one step past the last character, so that the final item is closed by the same branch
    // as the others. Separators inside double quotes belong to the item: "Shop, Ltd" stays whole.
    // An unclosed quote makes the rest of the list one item, and blank items are dropped.
    for (std::size_t i = 0; i <= list.size(); ++i) {
        if (i < list.size() && list[i] == '"')
            quoted = !quoted;
        if (i == list.size() || (!quoted && (list[i] == ',' || list[i] == ';'))) {
            const std::string_view item = trim(list.substr(start, i - start));
            if (!item.empty())
                out.emplace_back(item);
            start = i + 1;
        }
    }
    return out;
}

std::string bare_address(std::string_view address)
{
    // Searches from the right, so a "<" within the display name is passed over. Without a closing
    // ">" the whole text, trimmed, is the address.
    const auto open = address.rfind('<');
    if (open != std::string_view::npos) {
        const auto close = address.find('>', open);
        if (close != std::string_view::npos)
            return std::string(trim(address.substr(open + 1, close - open - 1)));
    }
    return std::string(trim(address));
}

std::string build_mail(const mail_message& m)
{
    std::string h;
    h += "Date: " + rfc5322_date(std::time(nullptr)) + "\r\n";
    h += "From: " + header_value(m.from) + "\r\n";
    if (!m.to.empty())
        h += "To: " + header_value(join(m.to, ", ")) + "\r\n";
    if (!m.cc.empty())
        h += "Cc: " + header_value(join(m.cc, ", ")) + "\r\n";
    h += "Subject: " + encode_header_text(header_value(m.subject), m.charset) + "\r\n";
    h += "Message-ID: <" + random_token() + "@" + domain_of(m.from) + ">\r\n";
    if (m.read_receipt)
        h += "Disposition-Notification-To: " + header_value(m.from) + "\r\n";
    h += "MIME-Version: 1.0\r\n";
    // text_part begins with its own Content-Type lines and supplies the blank line before the
    // body. It can therefore finish the message's header here, or stand as the first part of a
    // multipart message below.
    if (m.attachments.empty())
        return h + text_part(m);

    // "=_" cannot occur in Base64 data, and the random token makes a match with plain text very
    // unlikely.
    const std::string boundary = "=_varnel_" + random_token();
    h += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    h += "--" + boundary + "\r\n" + text_part(m);
    for (const auto& file : m.attachments) {
        std::string bytes;
        // One unreadable attachment stops the whole mail. send_mail builds the text before it
        // connects, so the server has seen nothing by then.
        try {
            bytes = read_file_bytes(file);
        } catch (const std::exception& e) {
            throw mail_error("Could not read the attachment " + file.string() + ": " + e.what());
        }
        const std::string name = encode_header_text(file.filename().string(), code_page::utf8);
        h += "--" + boundary + "\r\n";
        h += "Content-Type: application/octet-stream; name=\"" + name + "\"\r\n";
        h += "Content-Transfer-Encoding: base64\r\n";
        h += "Content-Disposition: attachment; filename=\"" + name + "\"\r\n\r\n";
        h += base64_lines(bytes);
    }
    // The two extra hyphens mark the end of the last part.
    h += "--" + boundary + "--\r\n";
    return h;
}

void send_mail(const mail_server& server, const mail_message& message)
{
    global_init();
    if (trim(server.host).empty())
        throw mail_error("No SMTP host given", mail_stage::connecting);
    if (server.port <= 0 || server.port > 65535)
        throw mail_error("Invalid SMTP port " + std::to_string(server.port), mail_stage::connecting);
    // The envelope takes to, cc and bcc alike. Entries that hold no address are skipped, while
    // repeated addresses are kept.
    std::vector<std::string> recipients;
    for (const auto* list : {&message.to, &message.cc, &message.bcc})
        for (const auto& a : *list)
            if (const std::string b = bare_address(a); !b.empty())
                recipients.push_back(b);
    if (recipients.empty())
        throw mail_error("No recipient given");

    const std::string payload = build_mail(message);
    std::unique_ptr<CURL, curl_deleter> curl{curl_easy_init()};
    if (!curl)
        throw mail_error("Could not start the SMTP client");
    std::unique_ptr<curl_slist, slist_deleter> rcpt;
    // libcurl copies each string, so the temporary may go at once. As with any slist, the returned
    // head replaces the old one.
    for (const auto& r : recipients)
        rcpt.reset(curl_slist_append(rcpt.release(), ("<" + r + ">").c_str()));

    std::string host = std::string(trim(server.host));
    // An IPv6 address needs brackets in a URL, or its colons would be read as the port separator:
    // "::1" becomes "[::1]".
    if (host.find(':') != std::string::npos && host.front() != '[')
        host = "[" + host + "]";
    const std::string url = std::string(server.security == mail_security::implicit_tls ? "smtps://"
                                                                                        : "smtp://") +
                            host + ":" + std::to_string(server.port) + helo_path(server.helo_name);
    const std::string from = std::string("<").append(bare_address(message.from)).append(">");
    const std::filesystem::path ca = mail_ca_file();
    const std::string ca_text = ca.string();

    CURL* c = curl.get();
    char error[CURL_ERROR_SIZE] = {};
    // Points at payload, which must stay alive and unchanged until curl_easy_perform returns.
    upload up{&payload};
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROXY, "");  // mail never goes through an HTTP proxy
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(server.connect_timeout.count()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(server.timeout.count()));
    // With CURLUSESSL_ALL libcurl gives up if the server offers no STARTTLS; with CURLUSESSL_TRY
    // it goes on without encryption. Only the opportunistic setting selects the latter.
    curl_easy_setopt(c, CURLOPT_USE_SSL, server.security == mail_security::opportunistic
                                             ? static_cast<long>(CURLUSESSL_TRY)
                                             : static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    // With no path set, libcurl keeps its default CA bundle.
    if (!ca_text.empty())
        curl_easy_setopt(c, CURLOPT_CAINFO, ca_text.c_str());
    // An empty user name means that no login is attempted.
    if (!server.user.empty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, server.user.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, server.password.c_str());
    }
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
    // Upload mode makes libcurl send the message itself, drawing the text from read_upload.
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &read_upload);
    curl_easy_setopt(c, CURLOPT_READDATA, &up);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);

    const CURLcode rc = curl_easy_perform(c);
    // stage_of asks the handle for its connect time, so it must run while the handle still exists.
    if (rc != CURLE_OK)
        throw mail_error(error[0] ? error : curl_easy_strerror(rc), stage_of(c, rc));
}

void set_mail_ca_file(const std::filesystem::path& file)
{
    std::lock_guard lock(ca_mutex);
    ca_file_path = file;
}

std::filesystem::path mail_ca_file()
{
    // The copy is made under the lock, so a later set_mail_ca_file leaves a send already under way
    // with the path it started with.
    std::lock_guard lock(ca_mutex);
    return ca_file_path;
}

}  // namespace runtime
