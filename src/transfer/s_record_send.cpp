// The S-record sender, in the routines of the Intel-hex sender: a header S0 naming the file,
// then data records of up to 32 bytes with the fewest address bytes that hold the file's last
// address (S1, S2 or S3), then their end (S9, S8 or S7).
#include <string_view>

#include "core/program.h"
#include "transfer/s_records.h"
#include "transfer/transfer.h"

namespace kestrel {

namespace {
// The name of the file as the header gives it: without its drive and directories.
std::string_view header_name(std::string_view name) {
    const size_t cut = name.find_last_of(":/\\");
    return cut == std::string_view::npos ? name : name.substr(cut + 1);
}
}  // namespace

void Transfer::build_s_record() {
    s_.retries_left = 10;
    s_.running_sum = 0;
    uint8_t* b = s_.record_buffer.data();
    b[0] = 'S';
    // The type digit, then two places for the count.
    s_.store_pos = 4;
    if (s_.header_due) {
        s_.header_due = false;
        s_.address_bytes = s_record_address_bytes(p_.files().file_size());
        b[1] = '0';
        put_hex_byte(0);
        put_hex_byte(0);
        const std::string_view name = header_name(p_.machine().progress().name);
        for (char c : name)
            put_hex_byte(static_cast<uint8_t>(c));
        finish_record(2, static_cast<uint8_t>(2 + name.size() + 1), 0xFF);
        return;
    }
    b[1] = static_cast<uint8_t>('0' + s_.address_bytes - 1);
    for (int shift = 8 * (s_.address_bytes - 1); shift >= 0; shift -= 8)
        put_hex_byte(static_cast<uint8_t>(s_.hex_address >> shift));
    const int count = put_record_data();
    if (count == 0) {
        send_closing_record();
        return;
    }
    s_.hex_address += static_cast<uint32_t>(count);
    finish_record(2, static_cast<uint8_t>(s_.address_bytes + count + 1), 0xFF);
}

}  // namespace kestrel
