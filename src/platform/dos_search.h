#pragma once
// Find first / find next: the entries of one host directory that match an MS-DOS pattern and
// a search attribute, as 8.3 names.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos_drives.h"
#include "platform/dos_files.h"

namespace kestrel {

class DosSearch {
  public:
    // Collects every match at once, in the order of the host names; the first is handed out.
    DosResult<uint16_t> first(const DosPath& pattern, uint8_t attrs, FindData& out);
    DosResult<uint16_t> next(FindData& out);

  private:
    std::vector<FindData> matches_;
    size_t next_ = 0;
};

// The entry a host file makes: attribute, packed time and date, size and its 8.3 name
// `dos_name`. False when the file cannot be examined (a dangling link).
bool describe_host_file(const std::string& dir, const std::string& host_name,
                        const std::string& dos_name, FindData& out);

}  // namespace kestrel
