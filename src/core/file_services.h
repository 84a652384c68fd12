#pragma once
// The file services: the one disk file the program has open at a time (a transfer's, the
// recorded text's), opened for reading or created, and moved in 128-byte records through the
// 64 KB transfer buffer; and what the one file is in use for.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kestrel {

class Program;

using TransferBuffer = std::array<uint8_t, 65536>;

// What holds the one file: nothing, a transfer (its file is open), or the recording (no file
// is open while it keeps text; its save opens one).
enum class FileUse : uint8_t { none, transfer, recording };

class FileServices {
  public:
    explicit FileServices(Program& program) : p_(program) {}
    FileServices(const FileServices&) = delete;
    FileServices& operator=(const FileServices&) = delete;

    FileUse in_use() const { return in_use_; }
    void set_in_use(FileUse use) { in_use_ = use; }

    // Opened, or false when there is no such file; a name that cannot be used says so and
    // restarts the program.
    bool open_read_file(std::string_view name);
    // An existing file is replaced only when the user says Y (N restarts the program).
    bool create_file_confirm(std::string_view name);
    bool create_file(std::string_view name);
    // Whether a file of this name is there (a directory is not).
    bool file_exists(std::string_view name);
    // The program's question whether to replace an existing file: true for Y; N says the
    // command is aborted and gives false.
    bool replace_confirmed();
    // The open file's time of last change, in seconds since 1970; none when it cannot be had.
    std::optional<int64_t> file_time() const;
    bool set_file_time(int64_t seconds);
    // The count of bytes read to `position`, 0 to 128; a read that fails ends the file.
    uint16_t read_record(uint16_t position);
    bool write_record(uint16_t position);
    // Writes n bytes to the open file; true only when all of them were written.
    bool write_bytes(const uint8_t* p, uint16_t n);
    // The use ends and the file, if one is open, is closed.
    void close_file();
    bool file_open() const { return open_; }
    uint32_t file_size() const { return size_; }
    TransferBuffer& buffer() { return *buffer_; }

  private:
    void confirm_replace();
    void take_handle(uint16_t handle, std::string_view name);
    void note_failure(std::string_view what, std::string_view name);
    void show_failure(const char* text, const char* end);

    Program& p_;
    FileUse in_use_ = FileUse::none;
    bool open_ = false;
    uint16_t handle_ = 0;
    uint32_t size_ = 0;  // length of the file last opened for reading
    std::string name_;   // as the user gave it, for the note of a failed write
    std::unique_ptr<TransferBuffer> buffer_ = std::make_unique<TransferBuffer>();
};

}  // namespace kestrel
