#pragma once

#include <string>

#include "platform/variant.h"

class QWidget;

// The client's glossary routines, for the glossary edits. Main thread only.

// Items: the entries of the category (columns rid, orderno, glossarytype, name, selected) in
// their order; kept as they were when the call fails (the server's text shown once). A failure
// of the call itself raises orvex::com::ComError.
bool GetGlossaryItems(const orvex::Variant& GlobalParamstr, const std::string& GlossaryName, orvex::Variant& Items);

// Opens the glossary window (class Tfrm_sm_glossary_desc_mtn, through the launcher) modally on
// the entries of GlossaryType and answers in GlossaryName the entry the user added last ("" when
// none). Caption is not used: the window keeps its own. Always true once the window was shown;
// throws std::runtime_error (the launcher's "没有找到…程序模块") when no such window class is
// registered.
bool PickGlossaryItem(QWidget* Owner, const orvex::Variant& GlobalParamstr, const std::string& Caption,
                      const std::string& GlossaryType, std::string& GlossaryName);
