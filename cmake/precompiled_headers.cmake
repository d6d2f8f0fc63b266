# Precompiled headers for the client's test programs.
#
# Parsing Qt's widget and test headers with GoogleTest was about a third of a client test file's
# compile time: compiled once per test program, each of its files reads them back instead. The
# list holds only headers that most of those files include anyway, so a file sees nothing it would
# not see without them; each file still includes what it uses, and builds the same with
# ORVEX_PRECOMPILED_HEADERS=OFF. The libraries and the server's tests gain nothing from it (their
# own headers cost more than these, and loading a precompiled header has a price of its own).

option(ORVEX_PRECOMPILED_HEADERS "Precompile the Qt and GoogleTest headers of the client's test programs" ON)

# orvex_precompile_client_test_headers(TARGET): TARGET links Qt6::Widgets, Qt6::Test and GoogleTest.
function(orvex_precompile_client_test_headers target)
  if(ORVEX_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} PRIVATE
      <algorithm> <functional> <memory> <stdexcept> <string> <vector>
      <QAction> <QApplication> <QDialog> <QKeyEvent> <QLabel> <QLineEdit> <QMenu> <QPointer>
      <QPushButton> <QString> <QTimer> <QWidget>
      <QTest> <gtest/gtest.h>)
  endif()
endfunction()
