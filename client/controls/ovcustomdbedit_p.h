#pragma once

#include <vector>

#include <QLabel>

#include "client/controls/classctrls.h"
#include "client/controls/datasource.h"
#include "platform/variant.h"

class QFrame;
class TEditImage;
class TEditLabel;

// The state of a data-aware edit, kept out of its header so that the class declares its behaviour
// and this file its bookkeeping. Only the edit's own source files include it.
struct TOvCustomDBEditPrivate {
    orvex::Variant value;
    const orvex::Variant resetValue;
    TFieldDataLink link;
    TEditButton* editButton = nullptr;
    TEditButtons* editButtons = nullptr;
    struct ButtonPair {
        TEditButtonControl* control;
        QFrame* separator;
    };
    std::vector<ButtonPair> buttonControls;
    TEditImage* editImage = nullptr;
    QLabel* imageControl = nullptr;
    int imageWidth = 0;
    TEditLabel* befLabel = nullptr;
    TEditLabel* aftLabel = nullptr;
    int befLabelWidth = 0;
    int aftLabelWidth = 0;
    int buttonsWidth = 0;
    int buttonHeight = 0;
    bool focused = false;
    bool dropDownOpen = false;
    bool mouseOpenedDropDown = false;
    bool mouseAbove = false;
    bool inUpdateData = false;
    bool flat = false;
    bool alwaysShowBorder = false;
    bool alignmentSet = false;
    bool maskSet = false;
    bool autoSize = true;
    bool canNew = false;
    bool readOnlySet = false;
    bool showingText = false;  // the text changes because the edit shows a value
    bool textModified = false;  // the text changed since it was last shown or posted
};
