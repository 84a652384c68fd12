// The Intel-hex and S-record receivers of the whole program on the test machine, fed by a host
// that sends any text whatever the answers; the first byte chooses whether records are
// acknowledged (bit 0) and whether they are S-records (bit 1). Checked: a file reported as
// saved, whole or partial, is exactly the data of records in the stream whose checksums are
// right, each at the address the file had reached (from 0 for Intel-hex, from a record's
// address for S-records): never a byte the checksums did not vouch for, nor one out of its
// place.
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

using Records = std::map<uint32_t, std::set<std::string>>;

int digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The bytes that the hexadecimal digits from `at` on spell, until `complete` says that they
// make a record or a character is no digit.
template <typename Complete>
std::string bytes_at(std::string_view s, size_t at, Complete complete) {
    std::string bytes;
    for (size_t k = at; k + 1 < s.size() && !complete(bytes); k += 2) {
        const int hi = digit(s[k]), lo = digit(s[k + 1]);
        if (hi < 0 || lo < 0) break;
        bytes += static_cast<char>(hi * 16 + lo);
    }
    return bytes;
}

uint8_t sum_of(const std::string& bytes) {
    uint8_t sum = 0;
    for (char b : bytes)
        sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(b));
    return sum;
}

// The data of every record in the stream with a right checksum that carries data (of a type
// other than the address and start records), by its load address.
Records intel_hex_records(std::string_view s) {
    Records records;
    for (size_t at = 0; at < s.size(); ++at) {
        if (s[at] != ':') continue;
        const std::string bytes = bytes_at(s, at + 1, [](const std::string& b) {
            return !b.empty() && b.size() == static_cast<uint8_t>(b[0]) + 5u;
        });
        if (bytes.size() < 5 || bytes.size() != static_cast<uint8_t>(bytes[0]) + 5u) continue;
        const uint8_t type = static_cast<uint8_t>(bytes[3]);
        if (sum_of(bytes) != 0 || (type >= 1 && type <= 5)) continue;
        const uint16_t address = static_cast<uint16_t>(static_cast<uint8_t>(bytes[1]) << 8 |
                                                       static_cast<uint8_t>(bytes[2]));
        records[address].insert(bytes.substr(4, bytes.size() - 5));
    }
    return records;
}

// The data of every S1, S2 and S3 record in the stream with a right checksum, by its load
// address.
Records s_records(std::string_view s) {
    Records records;
    for (size_t at = 0; at + 1 < s.size(); ++at) {
        if (s[at] != 'S' || s[at + 1] < '1' || s[at + 1] > '3') continue;
        const size_t address_bytes = static_cast<size_t>(s[at + 1] - '0') + 1;
        const std::string bytes = bytes_at(s, at + 2, [](const std::string& b) {
            return !b.empty() && b.size() == static_cast<uint8_t>(b[0]) + 1u;
        });
        if (bytes.empty() || bytes.size() != static_cast<uint8_t>(bytes[0]) + 1u ||
            bytes.size() < address_bytes + 2 || sum_of(bytes) != 0xFF)
            continue;
        uint32_t address = 0;
        for (size_t i = 1; i <= address_bytes; ++i)
            address = address << 8 | static_cast<uint8_t>(bytes[i]);
        records[address].insert(bytes.substr(address_bytes + 1, bytes.size() - address_bytes - 2));
    }
    return records;
}

// The file is a chain of such records from `start`: each at the address the file had reached
// (wrapping at 64 KB for Intel-hex).
bool chain_from(const Records& records, uint32_t start, bool wraps, const std::string& file) {
    std::vector<bool> reached(file.size() + 1, false);
    reached[0] = true;
    for (size_t at = 0; at < file.size(); ++at) {
        if (!reached[at]) continue;
        uint32_t address = start + static_cast<uint32_t>(at);
        if (wraps) address &= 0xFFFF;
        const auto found = records.find(address);
        if (found == records.end()) continue;
        for (const std::string& record : found->second)
            if (!record.empty() && file.compare(at, record.size(), record) == 0)
                reached[at + record.size()] = true;
    }
    return reached[file.size()];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 16 * 1024) return 0;
    const bool acknowledge = data[0] & 1;
    const bool srec = data[0] & 2;
    const std::string_view host(reinterpret_cast<const char*>(data + 1), size - 1);

    ProgramSession s;
    if (srec)
        s.program.record().choose_protocol(Protocol::srec);
    else
        s.program.record()[Field::protocol] = kProtocolIntelHex;
    s.program.record()[Field::ack_enabled] = acknowledge;
    s.tm.env.then([&] { s.tm.type(kReceive); });
    kestrel::fuzz::run_host(s, host, 61, 1 << 30, 0);

    if (!printed(s.tm, "File saved") && !printed(s.tm, "Partial file saved")) return 0;
    const std::string file = s.tm.dir.read("IN.HEX");
    if (!srec) {
        FUZZ_CHECK(chain_from(intel_hex_records(host), 0, true, file));
        return 0;
    }
    // S-records start at the address of a record whose data the file begins with.
    const Records records = s_records(host);
    bool chained = file.empty();
    for (auto r = records.begin(); r != records.end() && !chained; ++r)
        for (const std::string& first : r->second)
            if (!first.empty() && file.compare(0, first.size(), first) == 0 &&
                chain_from(records, r->first, false, file)) {
                chained = true;
                break;
            }
    FUZZ_CHECK(chained);
    return 0;
}
