#pragma once

// The servers' answer to a call whose session is over or unknown. The client knows by this text
// that the operator has to log in again, so both sides take it from here.
namespace orvex {

inline constexpr const char* kSessionRefusedText = "会话无效或已过期，请重新登录";

}  // namespace orvex
