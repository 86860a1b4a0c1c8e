// Gives the terminal back when the process is ended by SIGINT, SIGHUP,
// SIGTERM, SIGQUIT or SIGPIPE (a reader of standard output that has gone)
// while standard input is in raw mode or the cursor is hidden: the handler
// puts back the saved terminal mode at once, makes one attempt at showing
// the cursor that cannot block, and then ends the process by the same signal
// with its default action, using only async-signal-safe calls. It never
// waits for the terminal. The handlers are installed the first time either
// state begins, and only over signals whose disposition is the default, so a
// run that never touches the terminal never installs them and an ignored
// signal stays ignored.
//
// SIGTSTP from outside (kill -TSTP) gives the terminal back the same way
// and then stops the process; once it is continued, stopsGivenBack() has
// grown, and the console takes raw mode and the hidden cursor again.
//
// Call these from the thread that owns the terminal.
#ifndef RILK_TERMINAL_SIGNAL_RESTORE_H_
#define RILK_TERMINAL_SIGNAL_RESTORE_H_

struct termios;

namespace rilk {

// Call with true right before writing the hide-cursor sequence and with
// false right after writing the show-cursor sequence, so that the handler
// knows of a hidden cursor at every moment it may be hidden.
void noteCursorHidden(bool hidden);

// Call with the mode to put back right before standard input enters raw
// mode (the attributes are copied), and with nullptr once it has left it.
void noteRawMode(const struct termios* saved);

// How many stops have given the terminal back so far.
unsigned long stopsGivenBack();

}  // namespace rilk

#endif  // RILK_TERMINAL_SIGNAL_RESTORE_H_
