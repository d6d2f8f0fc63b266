#include "client/controls/ovstatus.h"

TOvStatus::TOvStatus(QWidget* parent) : QStatusBar(parent) {
    // Controls placed on the bar keep their own size; the grip would cover the last one.
    setSizeGripEnabled(false);
}
