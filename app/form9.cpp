#include "app/form9.h"

#include "app/form1.h"
#include "app/windows.h"
#include "platform/desktop/screen.h"

Form9::Form9() {
    setObjectName(QStringLiteral("Form9"));
    setWindowTitle(QStringLiteral("Preload 2"));
}

void Form9::Form_Load() {
    main_ = new Form1;
    Windows::instance().loaded(Window::Form1, main_);
    main_->Form_Load();
    // A file named on the command line is already open (or playing) when the
    // window first shows.
    main_->ensurePolished();
    desktop::centreWindow(main_);
    main_->show();
}
