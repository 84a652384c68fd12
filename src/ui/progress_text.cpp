/*
 * Builds the progress line piece by piece from the state of a transfer and the current time. The
 * byte count and the elapsed time give an average rate, and the rate gives the time left, so each
 * later part appears only when the one before it could be worked out.
 */
#include "ui/progress_text.h"

#include <cstdio>

namespace kestrel {

namespace {
// 1234567 as "1,234,567".
std::string grouped(uint64_t n) {
    // Commas go in from the right, so the places still to come do not shift: 1234567 gets one at
    // 4, then at 1.
    std::string digits = std::to_string(n);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<size_t>(at), ",");
    return digits;
}
}  // namespace

std::string progress_text(const TransferProgress& p, uint64_t now_us) {
    std::string text = p.sending ? "Sending " : "Receiving ";
    text += p.name;
    text += "  " + grouped(p.bytes);
    if (p.total) text += " of " + grouped(*p.total);
    text += p.bytes == 1 && !p.total ? " byte" : " bytes";
    // A clock not past the start counts as no time, where the unsigned difference could wrap.
    const uint64_t elapsed_us = now_us > p.start_us ? now_us - p.start_us : 0;
    // No rate in the first half second, when it would jump about; this also keeps the divisor off
    // zero.
    if (elapsed_us >= 500000) {
        const double per_second =
            static_cast<double>(p.bytes) * 1e6 / static_cast<double>(elapsed_us);
        char rate[32];
        if (per_second >= 1024 * 1024)
            std::snprintf(rate, sizeof rate, "  %.1f MB/s", per_second / (1024 * 1024));
        else if (per_second >= 1024)
            std::snprintf(rate, sizeof rate, "  %.1f KB/s", per_second / 1024);
        else
            std::snprintf(rate, sizeof rate, "  %.0f bytes/s", per_second);
        text += rate;
        // The check against the total keeps the subtraction below from wrapping.
        if (p.total && p.bytes < *p.total && per_second >= 1) {
            // Rounds to the nearest second: 3072 bytes left at 1945.6 a second are 1.58, shown as
            // 0:02.
            const uint64_t left =
                static_cast<uint64_t>(static_cast<double>(*p.total - p.bytes) / per_second + 0.5);
            char eta[32];
            if (left >= 3600)
                std::snprintf(
                    eta, sizeof eta, "  %u:%02u:%02u left", static_cast<unsigned>(left / 3600),
                    static_cast<unsigned>(left / 60 % 60), static_cast<unsigned>(left % 60));
            else
                std::snprintf(eta, sizeof eta, "  %u:%02u left", static_cast<unsigned>(left / 60),
                              static_cast<unsigned>(left % 60));
            text += eta;
        }
    }
    if (p.retries != 0)
        text += "  " + grouped(p.retries) + (p.retries == 1 ? " retry" : " retries");
    return text;
}

}  // namespace kestrel
