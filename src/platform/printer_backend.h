#pragma once
// What the printer device prints to: a file, a pipe to a command, nothing, or (in tests) memory.

#include <cstdint>

namespace kestrel {

class PrinterBackend {
  public:
    virtual ~PrinterBackend() = default;
    // Descriptor to watch for writing while the backend is not ready; -1 for none.
    virtual int fd() const { return -1; }
    // True when a character can be taken now.
    virtual bool ready() = 0;
    // Takes one character; called only when ready().
    virtual void put(uint8_t ch) = 0;
    // True while the printer cannot print (reported through the device-error flag).
    virtual bool failed() = 0;
    // Pushes buffered output on; called when the machine serves its devices and at exit.
    virtual void flush() {}
    // True while characters taken wait in a buffer of the backend's own.
    virtual bool has_pending() const { return false; }
};

}  // namespace kestrel
