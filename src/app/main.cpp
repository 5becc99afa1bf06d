#include "AllocatorTuning.h"
#include "CommandArguments.h"
#include "CommandGuard.h"
#include "EngineChoice.h"
#include "FileSizeLimit.h"
#include "Fonts.h"
#include "Form1.h"
#include "ProgramOptions.h"
#include "QtUserDialogs.h"
#include "SettingsStore.h"
#include "SharedState.h"
#include "StartupEnvironment.h"
#include "SystemCredentialStore.h"
#include "TerminationSignal.h"
#include "Translations.h"
#include "UserPlaces.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// Every window's and dialog's icon, in each size built into the program.
QIcon programIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(u":/icons/%1.png"_s.arg(size), QSize(size, size));
    return icon;
}

} // namespace

int main(int argc, char* argv[]) {
    const std::vector<std::string> arguments = tarnwick::platform::commandArguments(argc, argv);
    switch (tarnwick::program::programRequest(arguments)) {
    case tarnwick::program::Request::Help:
        std::cout << tarnwick::program::helpText() << std::flush;
        return std::cout ? 0 : 1;
    case tarnwick::program::Request::Version:
        std::cout << tarnwick::program::versionText() << std::flush;
        return std::cout ? 0 : 1;
    case tarnwick::program::Request::Run:
        break;
    }
    tarnwick::startup::applyStartupEnvironment();
    tarnwick::tuneAllocatorForLargeTexts();
    tarnwick::SharedState state;
    // Taken before QApplication removes the arguments it understands.
    state.arguments = arguments;
    state.recoveryFolder = tarnwick::userplaces::recoveryFolder();
    tarnwick::TerminationSignal::install();
    // A save past a file-size limit then fails with EFBIG, keeps the old
    // file and is reported, instead of killing the process mid-close.
    tarnwick::platform::failWritesPastSizeLimit();

    QApplication app(argc, argv);
    int status = 0;
    try {
        QApplication::setApplicationName(u"Tarnwick"_s);
        // Ties the windows to the menu entry and its icon.
        QGuiApplication::setDesktopFileName(u"io.github.tarnwick.Tarnwick"_s);
        QApplication::setWindowIcon(programIcon());
        tarnwick::fonts::registerSubstitutions();
        tarnwick::installJapaneseTranslations(app);
        // Message and input boxes too, not only the main window.
        QApplication::setFont(tarnwick::fonts::windowFont());
        auto credentials = tarnwick::systemCredentialStore(u"Tarnwick"_s);
        tarnwick::SettingsStore settings(*credentials);
        tarnwick::QtUserDialogs dialogs;
        tarnwick::Form1 form1(state, dialogs, settings);
        // An engine's notice comes from whichever thread ran the statement;
        // the box opens on the user-interface thread once the command ends.
        tarnwick::oracle::setEngineNoticeHandler([&form1, &dialogs](const std::string& text) {
            QMetaObject::invokeMethod(
                &form1,
                [&form1, &dialogs, message = QString::fromStdString(text)] {
                    dialogs.showMessage(&form1, u"メッセージ"_s, message);
                },
                Qt::QueuedConnection);
        });
        struct NoticesEnd {
            ~NoticesEnd() { tarnwick::oracle::setEngineNoticeHandler(nullptr); }
        } noticesEnd;
        tarnwick::TerminationSignal termination;
        QObject::connect(&termination, &tarnwick::TerminationSignal::received, &form1,
                         &tarnwick::Form1::terminate);
        form1.show();
        status = app.exec();
        if (status == 0)
            status = form1.exitStatus();
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        QMessageBox::critical(nullptr, u"Tarnwick"_s, tarnwick::errorText(error));
        status = 1;
    }
    return status;
}
