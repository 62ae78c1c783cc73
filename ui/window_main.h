// Program start with the window: the application object, the stores, the
// main window smainF and the event loop.
#ifndef SIMA2MIF_UI_WINDOW_MAIN_H_
#define SIMA2MIF_UI_WINDOW_MAIN_H_

namespace sima2mif {

// Runs the program's window until it is closed; returns the exit code.
int RunWindow(int argc, char** argv);

}  // namespace sima2mif

#endif  // SIMA2MIF_UI_WINDOW_MAIN_H_
