# rilk integration for xonsh. Add to ~/.xonshrc:
#
#   source /usr/share/rilk/rilk.xsh
#
# It records the working directory with `rilk -add` after every change of
# directory (the on_chdir event, and once when sourced), and defines the
# alias `rj` (another name can be set in $RILK_JUMP before that line) that
# shows the picker and changes to the chosen directory; its return code is
# the status.
#
# Directory names travel as bytes (os.fsencode and os.fsdecode), so every
# byte of a name survives. Everything lives inside _rilk_install; only the
# event handler is kept on the builtins module, so that sourcing the file
# again replaces it instead of adding a second.


def _rilk_install():
    import builtins
    import os
    import re
    import subprocess

    from xonsh.built_ins import XSH
    from xonsh.events import events

    state = {"dir": None, "error": None}

    def visible(text):
        # The bytes of text, each control character as ^X (^[ for ESC, ^?
        # for DEL), so that a report cannot move the cursor or change the
        # terminal.
        out = bytearray()
        for b in text:
            if b == 127:
                out += b"^?"
            elif b < 32:
                out += bytes((ord("^"), b + 64))
            else:
                out.append(b)
        return bytes(out)

    def env():
        return XSH.env.detype()

    # Records $PWD when it differs from the directory recorded last. A
    # failure is reported once; the same report is not repeated until a
    # recording has succeeded again or the report changes.
    def record(**_):
        try:
            pwd = XSH.env.get("PWD") or os.getcwd()
            if pwd == state["dir"]:
                return
            state["dir"] = pwd
            try:
                err = subprocess.run(
                    ["rilk", "-add"],
                    stdin=subprocess.DEVNULL,
                    stdout=subprocess.DEVNULL,
                    stderr=subprocess.PIPE,
                    env=env(),
                ).stderr
            except OSError as e:
                err = ("rilk: " + e.strerror.lower() + "\n").encode()
            if not err:
                state["error"] = None
            elif err != state["error"]:
                state["error"] = err
                report = err[:-1] if err.endswith(b"\n") else err
                os.write(
                    2,
                    b"rilk: recording "
                    + visible(os.fsencode(pwd))
                    + b" failed: "
                    + visible(report)
                    + b"\n",
                )
        except Exception:
            pass

    # Shows the picker on the terminal and changes to the chosen directory.
    # sh runs rilk as a job of its own with the stop signal ignored, so that
    # the picker's Ctrl-Z does nothing. The user's own cancel (Ctrl-C,
    # Ctrl-D) returns 1 without a word; any other failure prints the report
    # and returns rilk's status.
    def jump(args=None, stdin=None):
        try:
            p = subprocess.run(
                ["sh", "-c", 'set -m; trap "" TSTP; rilk'],
                stderr=subprocess.PIPE,
                env=env(),
            )
        except OSError as e:
            os.write(2, ("rilk: " + e.strerror.lower() + "\n").encode())
            return 127
        out = p.stderr
        if p.returncode == 0:
            # The result line is the directory and exactly one newline. A
            # relative name is taken from here, not from CDPATH. xonsh
            # itself fails in a directory whose name is not UTF-8 (its
            # prompt and title cannot be written), so the jump refuses
            # such a name with a report and status 2.
            try:
                out[:-1].decode("utf-8")
            except UnicodeDecodeError:
                os.write(
                    2,
                    b"rilk: xonsh cannot work in "
                    + visible(out[:-1])
                    + b": the name is not UTF-8\n",
                )
                return 2
            dir = os.fsdecode(out[:-1])
            if not dir.startswith("/"):
                dir = "./" + dir
            result = XSH.aliases["cd"]([dir])
            if not isinstance(result, tuple):
                return 0
            if result[1]:
                os.write(2, os.fsencode(result[1]))
            return result[2]
        if out in (b"panic: ^C\n", b"panic: ^D\n"):
            return 1
        os.write(2, out)
        return p.returncode

    name = XSH.env.get("RILK_JUMP", "rj")
    if re.fullmatch(r"[A-Za-z_][A-Za-z0-9_-]*", name):
        XSH.aliases[name] = jump
    else:
        os.write(
            2,
            b"rilk: RILK_JUMP is not a usable command name: "
            + visible(os.fsencode(name))
            + b"\n",
        )

    old = getattr(builtins, "_rilk_record", None)
    if old is not None:
        events.on_chdir.discard(old)
    builtins._rilk_record = record
    events.on_chdir(record)
    record()


_rilk_install()
del _rilk_install


# Completion -----------------------------------------------------------------
#
# rilk's two options, each with what it does, as its first word; nothing
# after it.
def _rilk_completion():
    from xonsh.completers.completer import add_one_completer
    from xonsh.completers.tools import (
        RichCompletion,
        contextual_command_completer_for,
    )

    options = (
        ("-add", "record the working directory"),
        ("-h", "print the usage text"),
    )

    @contextual_command_completer_for("rilk")
    def complete(command):
        if command.arg_index != 1:
            return set()
        return {
            RichCompletion(option, description=text, append_space=True)
            for option, text in options
            if option.startswith(command.prefix)
        }

    add_one_completer("rilk", complete, "start")


_rilk_completion()
del _rilk_completion
