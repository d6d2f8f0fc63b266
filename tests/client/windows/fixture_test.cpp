// The window tests' own helpers: an action on a modal dialog that throws fails its case, and the
// test program goes on with the next case, rather than letting the exception through Qt's event
// loop, which ends the program and every case after it.
#include <gtest/gtest-spi.h>

#include <stdexcept>

#include <QDialog>

#include "tests/client/desktop/desktop_fixture.h"

namespace {

class ModalHelper : public DesktopTest {};

TEST_F(ModalHelper, AnActionThatThrowsOnAModalDialogFailsTheCaseAndClosesTheDialog) {
    QDialog dialog;
    EXPECT_NONFATAL_FAILURE(
        {
            whenModal<QDialog>([](QDialog*) { throw std::runtime_error("a helper failed on purpose"); });
            dialog.exec();
        },
        "a helper failed on purpose");
    EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
