/*
 * Turns the blocks of a line's traffic into the bytes of a log, in one of three formats that
 * make_log_formatter() chooses. The raw format copies received bytes straight through. The text
 * format sends received bytes through a parser into a collector of lines, which calls back with
 * each finished one, and gathers sent bytes in a buffer of its own. The hex format fills a row of
 * one way at a time. Text and hex keep an unfinished line or row from call to call, so finish()
 * has to come last or that rest is missing from the log.
 */
#include "app/log_format.h"

#include <array>
#include <cstdio>

#include "app/text_log_lines.h"
#include "platform/z19_parser.h"

namespace kestrel {

namespace {

class RawLog final : public LogFormatter {
  public:
    void received(const uint8_t* data, size_t n, uint64_t, std::string& out) override {
        out.append(reinterpret_cast<const char*>(data), n);
    }
    void sent(const uint8_t*, size_t, uint64_t, std::string&) override {}
    void note(std::string_view, uint64_t, std::string&) override {}
    void finish(std::string&) override {}
};

constexpr const char* kReceivedMark = "< ";
constexpr const char* kSentMark = "> ";

class TextLog final : public LogFormatter {
  public:
    TextLog(LogStamp stamp, bool with_sent, bool ansi)
        : stamp_(stamp),
          with_sent_(with_sent),
          lines_([this](const std::string& text, uint64_t at_us) {
              // The callback is given no output string, so the line goes to wherever out_ points;
              // received() and finish() set it to their caller's string before they touch lines_
              // or parser_.
              write_line(text, at_us, kReceivedMark);
          }),
          parser_(lines_, ansi) {}

    void received(const uint8_t* data, size_t n, uint64_t at_us, std::string& out) override {
        out_ = &out;
        lines_.set_time(at_us);
        // write_run() returns how many bytes it took, which may be fewer than offered, so the rest
        // is offered again until the block is used up.
        for (size_t taken = 0; taken < n;)
            taken += parser_.write_run(data + taken, n - taken, false);
    }

    void sent(const uint8_t* data, size_t n, uint64_t at_us, std::string& out) override {
        if (!with_sent_) return;
        out_ = &out;
        for (size_t i = 0; i < n; ++i) {
            const uint8_t b = data[i];
            // CR LF ends one line, not two: for "ls\r\n" the CR writes "ls" and the LF is skipped.
            // after_cr_ is a member, so this holds when the two bytes come in separate blocks.
            if (b == '\n' && after_cr_) {
                after_cr_ = false;
                continue;
            }
            after_cr_ = b == '\r';
            if (b == '\r' || b == '\n') {
                // The stamp is the instant of the line's first byte, not of the CR or LF that ends
                // it; an empty line has no first byte and takes the instant of its end.
                write_line(typed_, typed_started_ ? typed_at_us_ : at_us, kSentMark);
                typed_.clear();
                typed_started_ = false;
                continue;
            }
            if (!typed_started_) {
                typed_started_ = true;
                typed_at_us_ = at_us;
            }
            put_visible(b);
        }
    }

    void note(std::string_view text, uint64_t at_us, std::string& out) override {
        stamp_.put(at_us, out);
        out += "-- ";
        out += text;
        out += '\n';
    }

    void finish(std::string& out) override {
        out_ = &out;
        lines_.finish();
        if (typed_started_) write_line(typed_, typed_at_us_, kSentMark);
        typed_.clear();
        typed_started_ = false;
    }

  private:
    // The high bit is shown first and then removed, so the rest is treated as a 7-bit code: 0x03
    // gives ^C, 0xE1 gives M-a and 0x81 gives M-^A.
    void put_visible(uint8_t b) {
        if (b >= 0x80) {
            typed_ += "M-";
            b &= 0x7F;
        }
        if (b < 0x20) {
            typed_ += '^';
            typed_ += static_cast<char>(b + 0x40);
        } else if (b == 0x7F) {
            typed_ += "^?";
        } else {
            typed_ += static_cast<char>(b);
        }
    }

    void write_line(const std::string& text, uint64_t at_us, const char* mark) {
        stamp_.put(at_us, *out_);
        if (with_sent_) *out_ += mark;
        *out_ += text;
        if (text.empty()) {  // an empty line: no blank after its stamp or mark
            // Everything this class appends before a line ends in a newline, so the loop stops
            // there at the latest and leaves earlier lines whole; a mark "> " becomes ">".
            while (!out_->empty() && out_->back() == ' ')
                out_->pop_back();
        }
        *out_ += '\n';
    }

    LogStamp stamp_;
    bool with_sent_;
    // Declared ahead of parser_, which is constructed with it; members are constructed in the
    // order of their declaration.
    TextLogLines lines_;
    Z19Parser<TextLogLines> parser_;
    std::string* out_ = nullptr;
    std::string typed_;
    bool typed_started_ = false;
    uint64_t typed_at_us_ = 0;
    bool after_cr_ = false;
};

class HexLog final : public LogFormatter {
  public:
    static constexpr size_t kRow = 16;
    static constexpr uint64_t kGapUs = 1000000;

    HexLog(LogStamp stamp, bool with_sent) : stamp_(stamp), with_sent_(with_sent) {}

    void received(const uint8_t* data, size_t n, uint64_t at_us, std::string& out) override {
        add(data, n, at_us, false, out);
    }
    void sent(const uint8_t* data, size_t n, uint64_t at_us, std::string& out) override {
        if (with_sent_) add(data, n, at_us, true, out);
    }
    void note(std::string_view text, uint64_t at_us, std::string& out) override {
        // The waiting row is written first, so that the note stands after the bytes that came
        // before it; the next byte begins a new row.
        write_row(out);
        stamp_.put(at_us, out);
        out += "-- ";
        out += text;
        out += '\n';
    }
    void finish(std::string& out) override { write_row(out); }

  private:
    void add(const uint8_t* data, size_t n, uint64_t at_us, bool sent, std::string& out) {
        // The gap is counted from the last block, not from the start of the row: bytes 0.9 s apart
        // go on filling the same row. Ending the row at a change of way keeps sent_ true for all
        // of its bytes.
        if (length_ > 0 && (sent != sent_ || at_us - last_us_ > kGapUs)) write_row(out);
        last_us_ = at_us;
        for (size_t i = 0; i < n; ++i) {
            if (length_ == 0) {
                sent_ = sent;
                row_at_us_ = at_us;
            }
            row_[length_++] = data[i];
            // With nothing waiting, a block of 20 bytes writes one row of 16 and leaves 4 for the
            // next call.
            if (length_ == kRow) write_row(out);
        }
    }

    // hexdump -C's row, made by hand: a flood's rows must be made faster than they come.
    void write_row(std::string& out) {
        if (length_ == 0) return;
        static constexpr char kDigits[] = "0123456789abcdef";
        stamp_.put(row_at_us_, out);
        if (with_sent_) out += sent_ ? kSentMark : kReceivedMark;
        // Each way counts its own bytes, so the offset of a received row does not move with what
        // was sent.
        uint64_t& offset = offsets_[sent_ ? 1 : 0];
        // The longest row takes 87 characters: 16 digits of offset, 2 blanks, 48 for the hex
        // bytes, 2 more blanks, 16 for the ASCII, two bars and the newline.
        char text[96];
        char* p = text;
        const int digits = offset > 0xFFFFFFFFu ? 16 : 8;  // as %08llx widens
        for (int i = digits - 1; i >= 0; --i)
            *p++ = kDigits[(offset >> (4 * i)) & 15];
        *p++ = ' ';
        *p++ = ' ';
        for (size_t i = 0; i < kRow; ++i) {
            // A short row is filled up with blanks, so that its ASCII column stands under that of
            // the full rows.
            if (i < length_) {
                *p++ = kDigits[row_[i] >> 4];
                *p++ = kDigits[row_[i] & 15];
            } else {
                *p++ = ' ';
                *p++ = ' ';
            }
            *p++ = ' ';
            if (i == 7) *p++ = ' ';
        }
        *p++ = ' ';
        *p++ = '|';
        for (size_t i = 0; i < length_; ++i)
            *p++ = row_[i] >= 0x20 && row_[i] < 0x7F ? static_cast<char>(row_[i]) : '.';
        *p++ = '|';
        *p++ = '\n';
        out.append(text, static_cast<size_t>(p - text));
        offset += length_;
        length_ = 0;
    }

    LogStamp stamp_;
    bool with_sent_;
    std::array<uint8_t, kRow> row_{};
    size_t length_ = 0;
    bool sent_ = false;
    uint64_t row_at_us_ = 0;
    uint64_t last_us_ = 0;
    uint64_t offsets_[2] = {0, 0};
};

}  // namespace

std::unique_ptr<LogFormatter> make_log_formatter(const LogOptions& options, LogStamp stamp) {
    switch (options.format) {
        case LogFormat::text:
            return std::make_unique<TextLog>(stamp, options.sent,
                                             options.grammar == ConsoleGrammar::ansi);
        case LogFormat::hex:
            return std::make_unique<HexLog>(stamp, options.sent);
        case LogFormat::raw:
            break;
    }
    return std::make_unique<RawLog>();
}

}  // namespace kestrel
