// SPDX-License-Identifier: Apache-2.0
#include "cli/cli_options.h"

#include <getopt.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "net/request_pace.h"
#include "resolve/http_address.h"
#include "site/share_location.h"
#include "text/ascii.h"

namespace kestrane {

// Printed on standard error, before exit status 2, after a usage error and when no address is
// given and standard input is a terminal. Its six lines are repeated word for word at the head of
// kCliHelp, so a change to one belongs in the other.
const char* const kCliUsage =
    "usage: kestrane-cli [--json | --aria2 | --aria2-rpc URL [--aria2-rpc-proxy]] [-j N]\n"
    "                    [--header 'Name: value']... [--no-checksum] [--user-agent UA]\n"
    "                    [--cookies FILE [--download-agent UA]] [--rate N]\n"
    "                    SHARE_URL... | -\n"
    "       kestrane-cli [options] --code CODE SHARE_URL\n"
    "       kestrane-cli --help | --version\n";

// Printed on standard output for --help, with exit status 0. The numbers in this text are written
// by hand and are not drawn from kMaxJobs, kMaxRate or RequestPace::kMinRate. The exit statuses
// listed here are CliExitStatus's values. Both must be kept in step with the code.
const char* const kCliHelp =
    "usage: kestrane-cli [--json | --aria2 | --aria2-rpc URL [--aria2-rpc-proxy]] [-j N]\n"
    "                    [--header 'Name: value']... [--no-checksum] [--user-agent UA]\n"
    "                    [--cookies FILE [--download-agent UA]] [--rate N]\n"
    "                    SHARE_URL... | -\n"
    "       kestrane-cli [options] --code CODE SHARE_URL\n"
    "       kestrane-cli --help | --version\n"
    "\n"
    "Downloads each share page, picks out the direct download link, follows\n"
    "its redirects for two mirror addresses, and prints what the window would\n"
    "show, in UTF-8, in the order the addresses were given. A page of today's\n"
    "site gives the file's name, size and MD5; today's site gives the direct\n"
    "link only to a signed-in user, so give your sign-in with --cookies.\n"
    "\n"
    "  SHARE_URL          a share page address; give several for a batch. Text\n"
    "                     around it is dropped, as in a pasted\n"
    "                     \"链接: https://... 提取码: abcd\" or \"<https://...>\"\n"
    "  -                  read addresses from standard input, one per line (blank\n"
    "                     lines skipped, a line over 64 KiB reported and skipped),\n"
    "                     as they come: results start before input ends; this is\n"
    "                     also what happens with no address when input is not a\n"
    "                     terminal\n"
    "  --code CODE        the extraction code of the one SHARE_URL (four letters or\n"
    "                     digits); a code can also come as pwd=CODE in the address\n"
    "                     or as \"提取码: CODE\" beside it. It is never printed\n"
    "  --user-agent UA    the agent for today's site when its page is fetched\n"
    "                     again (default: the site's own desktop client's)\n"
    "  --cookies FILE     your sign-in for today's site: the site's cookies as\n"
    "                     your browser exports them (a Netscape cookies.txt, or\n"
    "                     one line 'BDUSS=...; STOKEN=...'). Each cookie goes\n"
    "                     only to the hosts it matches; none is ever printed or\n"
    "                     given to aria2. With it, each file of a share gets its\n"
    "                     direct link (address1) and the file servers it leads\n"
    "                     to (address2, address3)\n"
    "  --download-agent UA  the agent along a direct link's redirects, and the\n"
    "                     one aria2 is told to use (default LogStatistic)\n"
    "  --rate N           at most N requests a second to one site, shared by all\n"
    "                     jobs; N may be a fraction; 0: no limit. Default: 2 for\n"
    "                     a share on a public address, no limit on loopback or a\n"
    "                     private network. The site bans accounts that go too\n"
    "                     fast; after it limits, wants a captcha or bans the\n"
    "                     address, the run asks it nothing more\n"
    "  -j, --jobs N       parse up to N addresses at once (1 to 64, default 4);\n"
    "                     results still come out in input order\n"
    "  --json             JSON: one object for one address, JSON Lines for several\n"
    "  --aria2            an aria2 input file (aria2c -i FILE): every mirror, the\n"
    "                     name and the MD5 checksum of each file\n"
    "  --aria2-rpc URL    hand each file to a running aria2 (aria2.addUri over\n"
    "                     JSON-RPC) and print its GID; plain or --json output. A\n"
    "                     URL whose host is this machine (it resolves to\n"
    "                     loopback or to 0.0.0.0 or ::, or is localhost) is\n"
    "                     reached without a proxy, any other through http_proxy\n"
    "                     & co.\n"
    "  --aria2-rpc-proxy  reach aria2 through the environment's proxy even on\n"
    "                     this machine (the proxy then sees the secret)\n"
    "  --aria2-secret-file FILE  aria2's --rpc-secret, from the first line of FILE\n"
    "  --aria2-secret TOKEN  the same on the command line, where every user of the\n"
    "                     machine can read it; with neither, the secret is taken\n"
    "                     from $KESTRANE_ARIA2_SECRET, when set\n"
    "  -H, --header 'Name: value'  a header the download needs, for --aria2 and\n"
    "                     --aria2-rpc (repeat for several); the share page fetch\n"
    "                     does not send it. A Cookie, Authorization or\n"
    "                     Proxy-Authorization header goes only with mirrors on\n"
    "                     the share address's host or registrable domain; the\n"
    "                     other mirrors are left out of that entry\n"
    "  --no-checksum      leave the page's MD5 out of the aria2 entry: a share\n"
    "                     page's MD5 is sometimes not the file's, and aria2 fails\n"
    "                     a good download whose checksum does not match\n"
    "  -h, --help         this text\n"
    "  -V, --version      the version\n"
    "\n"
    "Plain output (the default), one address:\n"
    "  address1: http://d.example/file?fid=1\n"
    "  address2: http://mirror1.example/file\n"
    "  address3: http://mirror2.example/file\n"
    "  name: 中文.txt\n"
    "  kind: 文本文档   (txt)\n"
    "  size: 1MB\n"
    "  md5: 0123456789abcdef0123456789abcdef\n"
    "With several addresses each block begins with \"share: <address>\" and\n"
    "blocks are separated by a blank line. Control characters in a value are\n"
    "shown escaped (\\n, \\r, \\t, \\x1b, \\u009b). With --aria2-rpc a\n"
    "\"gid: <GID>\" line ends each block that was handed over.\n"
    "\n"
    "--json, one address:\n"
    "  {\"address1\":\"...\",\"address2\":\"...\",\"address3\":\"...\",\"name\":\"中文.txt\",\n"
    "   \"kind\":\"文本文档   (txt)\",\"size\":\"1MB\",\"md5\":\"0123...\"}\n"
    "--json, several: one such object per line, with \"share\" first; with\n"
    "--aria2-rpc a \"gid\" key follows.\n"
    "\n"
    "--aria2:\n"
    "  http://d.example/file?fid=1<TAB>http://mirror1.example/file<TAB>http://mirror2.example/file\n"
    "   out=中文.txt\n"
    "   checksum=md5=0123456789abcdef0123456789abcdef\n"
    "   header=Referer: https://pan.example/\n"
    "  # no link: http://share.example/s/unparsable\n"
    "\n"
    "Each address that gives no link gets one line on standard error:\n"
    "  kestrane-cli: <address>: <reason>\n"
    "(could not connect, timed out, the page's HTTP status, an empty or cut\n"
    "page, no link on the page; for today's site: a signed-in user is needed,\n"
    "the share is gone or blocked, it needs an extraction code or the code was\n"
    "wrong, a captcha, too many visits, a sign-in page, a folder share). --json\n"
    "gives it as a \"reason\" code: no-link, not-fetchable, could-not-connect,\n"
    "timed-out, broke-off, no-page, http-status, empty-page, cut-at-size-cap,\n"
    "refused, login-required, folder-share (with \"files\"), share-gone,\n"
    "share-blocked, code-required, code-wrong, captcha, rate-limited,\n"
    "sign-in-page, unknown-page (with the page's \"title\"); with --cookies:\n"
    "cookies-stale, cookies-incomplete, ip-banned, account-restricted,\n"
    "no-permission, site-error (with \"errno\"), link-refused, link-expired.\n"
    "A signed-in link gets \"expires\", when it says when it expires. A share\n"
    "of several files gives one result per top-level file; folders are named\n"
    "on standard error and skipped. For aria2, a signed-in result hands over\n"
    "only address2 and address3, with header=User-Agent: <download agent>.\n"
    "\n"
    "Where requests go: the share address's first connection sets its class,\n"
    "loopback (127/8, ::1), private (10/8, 172.16/12, 192.168/16, 100.64/10,\n"
    "169.254/16, 0/8, fc00::/7, fe80::/10) or public. The page's redirects,\n"
    "both redirect probes, the status probe and every mirror handed to aria2\n"
    "may only go to an address no more private than that (public < private <\n"
    "loopback): a public page cannot reach this machine or the local network.\n"
    "Each refused request or mirror gets a line on standard error; a refused\n"
    "probe counts as a failed one, a refused mirror is left out of the entry.\n"
    "\n"
    "Names for aria2 (out=) are made safe: no path separators or control\n"
    "characters, no blank at either end, no \".\" or \"-\" at the start, at most\n"
    "249 bytes with the extension kept, \"download\" when nothing is left.\n"
    "\n"
    "Examples:\n"
    "  kestrane-cli http://share.example/s/1abc\n"
    "  kestrane-cli --json http://share.example/s/1 http://share.example/s/2\n"
    "  kestrane-cli -j 16 --json - < addresses.txt > results.jsonl\n"
    "  kestrane-cli --aria2 --header 'Referer: https://pan.example/' - < addresses.txt > list.txt\n"
    "  aria2c -i list.txt\n"
    "  kestrane-cli --aria2-rpc http://127.0.0.1:6800/jsonrpc --aria2-secret-file ~/.secret \\\n"
    "      --header 'Referer: https://pan.example/' http://share.example/s/1abc\n"
    "\n"
    "Exit status:\n"
    "  0  every address gave a link\n"
    "  3  at least one address gave no link, or with --aria2 or --aria2-rpc no\n"
    "     mirror that may be handed over (each is reported on standard error)\n"
    "  1  an address was skipped: not valid UTF-8, a control character, or no\n"
    "     http or https address in the text (1 wins over 3)\n"
    "  4  --aria2-rpc: aria2 could not be reached, refused a download or gave an\n"
    "     answer that is not a success (another HTTP status, another id, no GID)\n"
    "     (4 wins over 1 and 3)\n"
    "  5  the results could not be written to standard output (5 wins over all)\n"
    "  2  wrong usage\n";

namespace {

// Starts at 256, past every byte value, so that no long-only option's answer from getopt_long can
// equal a short option letter or the ':' and '?' it returns for errors.
enum LongOnly : int {
    kJson = 256,
    kAria2,
    kAria2Rpc,
    kAria2Secret,
    kAria2SecretFile,
    kAria2RpcProxy,
    kNoChecksum,
    kCode,
    kUserAgent,
    kCookies,
    kDownloadAgent,
    kRate,
};

// With a null flag pointer, getopt_long returns the last field. --header, --jobs, --help and
// --version give the same letters as -H, -j, -h and -V, so each long and short spelling lands in
// the same case of OptionReader::Take. getopt_long requires the all-zero entry at the end.
constexpr option kLongOptions[] = {
    {"json", no_argument, nullptr, kJson},
    {"aria2", no_argument, nullptr, kAria2},
    {"aria2-rpc", required_argument, nullptr, kAria2Rpc},
    {"aria2-secret", required_argument, nullptr, kAria2Secret},
    {"aria2-secret-file", required_argument, nullptr, kAria2SecretFile},
    {"aria2-rpc-proxy", no_argument, nullptr, kAria2RpcProxy},
    {"no-checksum", no_argument, nullptr, kNoChecksum},
    {"code", required_argument, nullptr, kCode},
    {"user-agent", required_argument, nullptr, kUserAgent},
    {"cookies", required_argument, nullptr, kCookies},
    {"download-agent", required_argument, nullptr, kDownloadAgent},
    {"rate", required_argument, nullptr, kRate},
    {"header", required_argument, nullptr, 'H'},
    {"jobs", required_argument, nullptr, 'j'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};
// The leading ':' makes getopt_long answer ':' rather than '?' when -j or -H has no value, so
// BadOptionWord can tell a missing value from an unknown option.
constexpr const char* kShortOptions = ":hVj:H:";

// The first byte must be a digit because strtoul would otherwise accept leading blanks and a sign:
// " 3" or "+3" would pass, and "-1" would wrap to a huge value. For example, "16" gives 16, while
// "0", "4x" and "" give nothing.
std::optional<std::size_t> ParseJobs(const char* text) {
    if (text == nullptr || !IsAsciiDigit(*text)) return std::nullopt;
    char* end = nullptr;
    // Cleared so that an ERANGE set by strtoul for an out-of-range number is seen, not one left
    // over from an earlier call.
    errno = 0;
    const unsigned long n = std::strtoul(text, &end, 10);
    if (errno != 0 || *end != '\0' || n < 1 || n > kMaxJobs) return std::nullopt;
    return static_cast<std::size_t>(n);
}

// A rate: a decimal number from 0 to kMaxRate, such as "2", "0.5" or ".25".
std::optional<double> ParseRate(const char* text) {
    // Only digits and dots are let through to strtod, which shuts out signs, blanks, exponents,
    // hex, "inf" and "nan". As a trace, "1e3" stops at 'e'. A lone "." makes strtod parse nothing,
    // so end points at '.' and the value is rejected, and "1.2.3" stops at its second dot.
    if (text == nullptr || *text == '\0') return std::nullopt;
    for (const char* p = text; *p != '\0'; ++p) {
        if (!IsAsciiDigit(*p) && *p != '.') return std::nullopt;
    }
    char* end = nullptr;
    errno = 0;
    const double rate = std::strtod(text, &end);
    // !(rate >= 0) is written this way so that a NaN would fail as well as a negative.
    if (errno != 0 || *end != '\0' || !(rate >= 0) || rate > kMaxRate) return std::nullopt;
    // Zero stays as "no limit", but a positive rate below RequestPace::kMinRate is refused rather
    // than rounded.
    if (rate > 0 && rate < RequestPace::kMinRate) return std::nullopt;
    return rate;
}

}  // namespace

std::string HeaderProblem(const std::string& header) {
    // A CR or LF would let one --header value become more than one line in an aria2 input file or
    // request.
    if (header.find_first_of("\r\n") != std::string::npos) return "holds a line break";
    const auto colon = header.find(':');
    if (colon == std::string::npos) return "has no colon (write 'Name: value')";
    if (colon == 0) return "has no name before the colon";
    // A field name is one token: letters, digits and !#$%&'*+-.^_`|~.
    const auto tokenByte = [](char c) {
        return IsAsciiAlnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
    };
    for (std::size_t i = 0; i < colon; ++i) {
        if (!tokenByte(header[i])) return "has no header name before its colon (write 'Name: value')";
    }
    return {};
}

// True for an aria2 input file and for hand-over over RPC, the two outputs that use --header and
// the checksum. kCombinationRules uses it to refuse those options with plain or JSON output.
bool HandsOverToAria2(const CliOptions& options) {
    return options.format == OutputFormat::kAria2 || !options.aria2RpcUrl.empty();
}

namespace {

// The options read so far, one getopt_long answer at a time.
class OptionReader {
public:
    // Takes option `c` with its value (null for an option without one).
    std::optional<UsageError> Take(int c, const char* value) {
        // Each case either records the option or returns the UsageError that ParseCliOptions
        // returns at once. A case that reads `value` belongs to an option declared with
        // required_argument, so getopt_long has given it a value.
        switch (c) {
            case 'h': m_options.help = true; return std::nullopt;
            case 'V': m_options.version = true; return std::nullopt;
            case kJson: return ChooseFormat(OutputFormat::kJson);
            case kAria2: return ChooseFormat(OutputFormat::kAria2);
            // On a later -j the last one wins, as it does for every option that stores a single
            // value; --header instead collects every value.
            case 'j':
                if (const auto jobs = ParseJobs(value)) {
                    m_options.jobs = *jobs;
                    return std::nullopt;
                }
                // The refused text is quoted back, so "-j 100" reads as not "100".
                return UsageError{"--jobs takes a number from 1 to " + std::to_string(kMaxJobs) + ", not \"" + value + "\""};
            case 'H':
                if (const std::string problem = HeaderProblem(value); !problem.empty()) return UsageError{"--header " + problem};
                m_options.headers.emplace_back(value);
                return std::nullopt;
            case kAria2Rpc:
                if (!IsCompleteHttpAddress(value)) {
                    return UsageError{"--aria2-rpc takes an http:// or https:// address, such as http://127.0.0.1:6800/jsonrpc"};
                }
                m_options.aria2RpcUrl = value;
                return std::nullopt;
            case kAria2Secret: m_options.aria2Secret = value; return std::nullopt;
            case kAria2SecretFile: m_options.aria2SecretFile = value; return std::nullopt;
            // This only records the choice; kCombinationRules refuses it without --aria2-rpc.
            case kAria2RpcProxy: m_options.aria2RpcProxy = Aria2RpcProxy::kFromEnvironment; return std::nullopt;
            // The value is cleared here, so "--no-checksum" is only valid with an aria2 output, as
            // a later rule checks.
            case kNoChecksum: m_options.checksum = false; return std::nullopt;
            case kCode:
                // The code itself is not repeated: it is a key to somebody's share.
                if (!IsExtractionCode(value)) return UsageError{"--code takes the share's extraction code: four letters or digits"};
                m_options.code = value;
                return std::nullopt;
            case kUserAgent:
                // An empty agent and control bytes are both refused; the same test guards
                // --download-agent below.
                if (*value == '\0' || HasControlByte(value)) return UsageError{"--user-agent takes a non-empty agent without control characters"};
                m_options.userAgent = value;
                return std::nullopt;
            case kCookies:
                // Only emptiness is checked here. main opens and reads the file later and reports
                // a failure there as wrong usage.
                if (*value == '\0') return UsageError{"--cookies takes the path of a cookies file"};
                m_options.cookiesFile = value;
                return std::nullopt;
            case kDownloadAgent:
                if (*value == '\0' || HasControlByte(value)) {
                    return UsageError{"--download-agent takes a non-empty agent without control characters"};
                }
                m_options.downloadAgent = value;
                return std::nullopt;
            case kRate:
                if (const auto rate = ParseRate(value)) {
                    m_options.rate = *rate;
                    return std::nullopt;
                }
                return UsageError{"--rate takes a number of requests a second from 0.001 to 1000, or 0 (no limit), not \"" +
                                  std::string(value) + "\""};
            default: return UsageError{"unknown option"};  // getopt_long gives no other value here
        }
    }
    // A "-" anywhere among the operands sets readStdin, and a repeated "-" changes nothing. Every
    // other operand is kept as given, in order and with duplicates, and the address text is taken
    // apart later.
    void TakeOperand(const std::string& operand) {
        if (operand == "-") {
            m_options.readStdin = true;
        } else {
            m_options.addresses.push_back(operand);
        }
    }
    CliOptions& Options() { return m_options; }

private:
    // Repeating a format, as in --json --json, is accepted, while --json with --aria2 is refused.
    // The flag is needed because m_options.format holds a value from the start, so comparing
    // against it alone would refuse the first choice.
    std::optional<UsageError> ChooseFormat(OutputFormat format) {
        if (m_formatChosen && m_options.format != format) return UsageError{"choose one of --json and --aria2"};
        m_options.format = format;
        m_formatChosen = true;
        return std::nullopt;
    }

    CliOptions m_options;
    bool m_formatChosen = false;
};

// Options that are each fine but do not go together, in the order they are checked.
struct CombinationRule {
    // Returns true when the options break this rule.
    bool (*breaks)(const CliOptions&);
    const char* message;
};
// Only the first rule that breaks is reported, so order decides the message. For example,
// --aria2-secret with --aria2-secret-file but no --aria2-rpc gets "--aria2-secret goes with
// --aria2-rpc", because that rule comes before the choose-one rule. The --code rule also refuses
// "-" with a single address, since readStdin alone breaks it.
constexpr CombinationRule kCombinationRules[] = {
    {[](const CliOptions& o) { return !o.aria2RpcUrl.empty() && o.format == OutputFormat::kAria2; },
     "choose one of --aria2 and --aria2-rpc"},
    {[](const CliOptions& o) { return !o.aria2Secret.empty() && o.aria2RpcUrl.empty(); }, "--aria2-secret goes with --aria2-rpc"},
    {[](const CliOptions& o) { return !o.aria2SecretFile.empty() && o.aria2RpcUrl.empty(); },
     "--aria2-secret-file goes with --aria2-rpc"},
    {[](const CliOptions& o) { return o.aria2RpcProxy == Aria2RpcProxy::kFromEnvironment && o.aria2RpcUrl.empty(); },
     "--aria2-rpc-proxy goes with --aria2-rpc"},
    {[](const CliOptions& o) { return !o.aria2SecretFile.empty() && !o.aria2Secret.empty(); },
     "choose one of --aria2-secret and --aria2-secret-file"},
    {[](const CliOptions& o) { return !o.checksum && !HandsOverToAria2(o); }, "--no-checksum goes with --aria2 or --aria2-rpc"},
    {[](const CliOptions& o) { return !o.headers.empty() && !HandsOverToAria2(o); }, "--header goes with --aria2 or --aria2-rpc"},
    {[](const CliOptions& o) { return !o.downloadAgent.empty() && o.cookiesFile.empty(); },
     "--download-agent goes with --cookies"},
    {[](const CliOptions& o) { return !o.code.empty() && (o.readStdin || o.addresses.size() != 1); },
     "--code goes with exactly one SHARE_URL; give several codes as pwd= in each address"},
};

// What getopt_long's ':' or '?' means for the word that caused it.
UsageError BadOptionWord(int c, const char* word) {
    // ':' means the option had no value: "--jobs" at the end gives "option --jobs needs a value".
    // For '?', a short option is named by its letter from optopt, so "-x" gives "unknown option
    // -x". An unknown long word, for which optopt is 0, is quoted whole, as in "unknown option
    // --foo".
    if (c == ':') return UsageError{std::string("option ") + word + " needs a value"};
    if (optopt != 0 && std::strncmp(word, "--", 2) != 0) return UsageError{std::string("unknown option -") + static_cast<char>(optopt)};
    return UsageError{std::string("unknown option ") + word};
}

}  // namespace

// `args` leaves out the program name; a fixed name is put in front because getopt_long starts
// reading at argv[1].
std::variant<CliOptions, UsageError> ParseCliOptions(const std::vector<std::string>& args) {
    // getopt_long permutes argv: give it copies it may reorder.
    std::vector<std::string> words;
    words.reserve(args.size() + 1);
    words.emplace_back("kestrane-cli");
    words.insert(words.end(), args.begin(), args.end());
    // argv holds pointers into `words`, which lives to the end of this function, so the pointers
    // stay valid while getopt_long reorders them.
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());

    OptionReader reader;
    // optind = 0 also makes glibc reset its scan of a short-option cluster, so a second call in
    // one process parses from the start.
    optind = 0;  // glibc: start afresh, whatever an earlier call left
    opterr = 0;  // the messages here say it better
    for (int c; (c = getopt_long(argc, argv.data(), kShortOptions, kLongOptions, nullptr)) != -1;) {
        // argv[optind - 1] is the word getopt_long has just read, and it is passed so the message
        // can name it.
        if (c == ':' || c == '?') return BadOptionWord(c, argv[static_cast<std::size_t>(optind - 1)]);
        if (auto wrong = reader.Take(c, optarg)) return *std::move(wrong);
    }
    // getopt_long has moved every operand behind the options, so everything from optind on is an
    // operand, including addresses given between options and words after "--".
    for (int i = optind; i < argc; ++i) reader.TakeOperand(argv[static_cast<std::size_t>(i)]);
    // The rules run only once all options and operands are in, because the --code rule counts
    // addresses.
    for (const CombinationRule& rule : kCombinationRules) {
        if (rule.breaks(reader.Options())) return UsageError{rule.message};
    }
    // --help and --version are not taken early, so they are still held to the rules: "--help
    // --no-checksum" is a usage error, not help.
    return std::move(reader.Options());
}

}  // namespace kestrane
