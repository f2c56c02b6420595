// What tests read of the sprite banks: how often their files are read, and how often a use looks
// among the stale banks.
#pragma once

#include "framework/cstring.h"

#include <cstdint>
#include <map>

// The reads of each bank's file since the start, by bank name: an open, a reopen, a stale bank
// made again (a read that failed counts too).
std::map<CString, std::int64_t> KelSpr_GetFileReads();
// The lookups among the stale banks since the start: a use of a bank (a draw, a check, an open)
// looks there only while some bank is stale.
std::int64_t KelSpr_GetStaleLookups();
