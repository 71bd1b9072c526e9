#pragma once

#include <string>
#include <system_error>

namespace korvex {

// Why a call to the system failed, as the messages put it after a colon: the common reasons
// in Russian, any other in the system's own words.
std::string systemReasonText(int err);
std::string systemReasonText(const std::error_code& ec);

}  // namespace korvex
