// The Intel-hex receiver of the whole program on the test machine, fed by a host that sends any
// text whatever the answers; the first byte chooses whether records are acknowledged. Checked:
// a file reported as saved, whole or partial, is exactly the data of records in the stream whose
// checksums are right, each at the address the file had reached: never a byte the checksums did
// not vouch for, nor one out of its place.
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/program.h"
#include "fuzz_check.h"
#include "host_run.h"
#include "support/screen_search.h"
#include "support/transfer_keys.h"

namespace {

using namespace kestrel;
using namespace kestrel::testing;

// Shift F4, the file, no strings
const std::string kReceive = shift_f4_keys("IN.HEX\r\r\r");

int digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The data of every record in the stream with a right checksum that carries data (of a type
// other than the address and start records), by its load address.
std::map<uint16_t, std::set<std::string>> records_in(std::string_view s) {
    std::map<uint16_t, std::set<std::string>> records;
    for (size_t at = 0; at < s.size(); ++at) {
        if (s[at] != ':') continue;
        std::string bytes;
        for (size_t k = at + 1; k + 1 < s.size() && bytes.size() < 5 + 255; k += 2) {
            const int hi = digit(s[k]), lo = digit(s[k + 1]);
            if (hi < 0 || lo < 0) break;
            bytes += static_cast<char>(hi * 16 + lo);
            const size_t length = static_cast<uint8_t>(bytes[0]);
            if (bytes.size() == length + 5) break;
        }
        if (bytes.size() < 5 || bytes.size() != static_cast<uint8_t>(bytes[0]) + 5u) continue;
        uint8_t sum = 0;
        for (char b : bytes)
            sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(b));
        const uint8_t type = static_cast<uint8_t>(bytes[3]);
        if (sum != 0 || (type >= 1 && type <= 5)) continue;
        const uint16_t address = static_cast<uint16_t>(static_cast<uint8_t>(bytes[1]) << 8 |
                                                       static_cast<uint8_t>(bytes[2]));
        records[address].insert(bytes.substr(4, bytes.size() - 5));
    }
    return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 16 * 1024) return 0;
    const bool acknowledge = data[0] & 1;
    const std::string_view host(reinterpret_cast<const char*>(data + 1), size - 1);

    ProgramSession s;
    s.program.record()[Field::protocol] = kProtocolIntelHex;
    s.program.record()[Field::ack_enabled] = acknowledge;
    s.tm.env.then([&] { s.tm.type(kReceive); });
    kestrel::fuzz::run_host(s, host, 61, 1 << 30, 0);

    if (!printed(s.tm, "File saved") && !printed(s.tm, "Partial file saved")) return 0;
    const std::string file = s.tm.dir.read("IN.HEX");

    const auto records = records_in(host);
    // The places in the file that a chain of such records from address 0 reaches.
    std::vector<bool> reached(file.size() + 1, false);
    reached[0] = true;
    for (size_t at = 0; at < file.size(); ++at) {
        if (!reached[at]) continue;
        const auto found = records.find(static_cast<uint16_t>(at));
        if (found == records.end()) continue;
        for (const std::string& record : found->second)
            if (!record.empty() && file.compare(at, record.size(), record) == 0)
                reached[at + record.size()] = true;
    }
    FUZZ_CHECK(reached[file.size()]);
    return 0;
}
