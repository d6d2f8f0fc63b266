/*
 * Defines Tufo_SpecialCode's constructor, which ignores its string argument and does nothing.
 */
#include "client/frame/ufo_specialcode.h"

Tufo_SpecialCode::Tufo_SpecialCode(const std::string&) {}
