# rilk integration for xonsh. Add to ~/.xonshrc:
#
#   source /usr/share/rilk/rilk.xsh
#
# It records the working directory with `rilk -add` after every change of
# directory (the on_chdir event, and once when sourced), and defines the
# alias `rj` (another name can be set in $RILK_JUMP before that line) that
# shows the picker and changes to the chosen directory; its return code is
# the status. With $RILK_KEY set before that line (prompt_toolkit's key
# names, "escape m" for Alt-m), that key shows the picker from the command
# line, when xonsh runs on prompt_toolkit. A xonsh that is not interactive
# (a script, xonsh -c) gets nothing of it.
#
# Directory names travel as bytes (os.fsencode and os.fsdecode), so every
# byte of a name survives, one that is not UTF-8 too. Everything lives
# inside _rilk_install; only the event handler and the jump command's name
# are kept on the builtins module, so that sourcing the file again replaces
# them instead of adding a second.


def _rilk_install():
    import builtins
    import keyword
    import os
    import re
    import subprocess

    from xonsh.built_ins import XSH
    from xonsh.dirstack import cd as xonsh_cd
    from xonsh.events import events

    if not XSH.env.get("XONSH_INTERACTIVE"):
        return

    state = {"dir": None, "error": None}

    def visible(text):
        # The bytes of text, each C0 control character as ^X (^[ for ESC,
        # ^? for DEL) and each C1 control (U+0080 to U+009F) as U+FFFD, so
        # that a report cannot move the cursor or change the terminal.
        out = bytearray()
        lead = False
        for b in text:
            if lead:
                lead = False
                if 0x80 <= b <= 0x9F:
                    out += "\ufffd".encode()
                    continue
                out.append(0xC2)
            if b == 127:
                out += b"^?"
            elif b < 32:
                out += bytes((ord("^"), b + 64))
            elif b == 0xC2:
                lead = True
            else:
                out.append(b)
        if lead:
            out.append(0xC2)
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

    # Shows the picker on the terminal and changes to the chosen directory,
    # with xonsh's own cd, whatever the user's cd alias. sh runs rilk as a
    # job of its own with the stop signal ignored, so that the picker's
    # Ctrl-Z does nothing; it starts in "/", so that a working directory
    # that has been removed gives it nothing to complain about. The user's
    # own cancel (Ctrl-C, Ctrl-D) returns 1 without a word; any other
    # failure prints the report and returns rilk's status.
    # pick() runs the picker and returns rilk's status and what it wrote
    # to standard error; go(out) changes to the directory of a result.
    def pick():
        try:
            p = subprocess.run(
                ["sh", "-c", 'set -m; trap "" TSTP; exec rilk'],
                stderr=subprocess.PIPE,
                env=env(),
                cwd="/",
            )
        except OSError as e:
            return 127, ("rilk: " + e.strerror.lower() + "\n").encode()
        return p.returncode, p.stderr

    def go(out):
        # The result line is the directory and exactly one newline. A
        # relative name is taken from here, not from CDPATH.
        dir = os.fsdecode(out[:-1])
        if not dir.startswith("/"):
            dir = "./" + dir
        result = xonsh_cd([dir])
        if not isinstance(result, tuple):
            return 0
        if result[1]:
            message = os.fsencode(result[1])
            os.write(2, visible(message.rstrip(b"\n")) + b"\n")
        return result[2]

    def cancelled(out):
        return out in (b"panic: ^C\n", b"panic: ^D\n")

    def jump(args=None, stdin=None):
        rc, out = pick()
        if rc == 0:
            return go(out)
        if cancelled(out):
            return 1
        os.write(2, out)
        return rc

    # The key binding. Opt-in: with $RILK_KEY set before the source line,
    # to keys as prompt_toolkit's key bindings name them, separated by
    # blanks ("escape m" is Alt-m, the key bound when RILK_KEY is empty),
    # that key shows the picker below the command line. Only xonsh on
    # prompt_toolkit has key bindings (its on_ptk_create event); on readline
    # none of this applies. After a jump the on_chdir handlers run (cd fires
    # them), then on_post_prompt, on_pre_prompt_format and on_pre_prompt, as
    # when one prompt ends and the next begins, and the prompt is drawn again
    # in place in the new directory, with the command line and the cursor as
    # they were. A cancel leaves the screen as it was; a report of rilk stays
    # on it, and the prompt comes below.
    def install_key(pick, go, cancelled, visible):
        if "RILK_KEY" not in XSH.env:
            return
        value = XSH.env.get("RILK_KEY")
        keys = tuple(str(value).split()) or ("escape", "m")

        def redraw(prompter):
            shell = getattr(XSH.shell, "shell", None)
            events.on_post_prompt.fire()
            events.on_pre_prompt_format.fire()
            if shell is not None and not XSH.env.get("UPDATE_PROMPT_ON_KEYPRESS"):
                XSH.env["PROMPT_FIELDS"].reset()
                prompter.message = shell.prompt_tokens()
                prompter.rprompt = shell.rprompt_tokens()
                toolbar = shell.bottom_toolbar_tokens
                prompter.bottom_toolbar = toolbar() if toolbar else None
            events.on_pre_prompt.fire()

        def on_create(prompter=None, bindings=None, **_):
            # No failure in here may end the prompt: the prompt is drawn
            # again below whatever a failure wrote.
            def handler(event):
                app = event.app
                out = app.output
                renderer = app.renderer
                try:
                    # The picker starts on the line below the cursor.
                    out.write_raw("\r\n")
                    out.flush()
                    rc, text = pick()
                    if rc == 0 or cancelled(text):
                        # The picker leaves the cursor on the second line of
                        # its area: clear the area and go back to the line
                        # of the cursor; erase() goes from there to the first
                        # line of the prompt and clears it, to be drawn again.
                        out.write_raw("\x1b[1A\x1b[J\x1b[1A\r")
                        renderer.erase()
                        if rc == 0:
                            go(text)
                            redraw(prompter)
                    else:
                        # The report stays; the prompt comes below it.
                        out.flush()
                        os.write(2, text)
                        renderer.reset()
                except Exception:
                    out.write_raw("\r\n")
                    out.flush()
                    renderer.reset()
                renderer.request_absolute_cursor_position()
                app.invalidate()

            try:
                bindings.add(*keys)(handler)
            except ValueError:
                os.write(
                    2,
                    b"rilk: RILK_KEY is not a key as prompt_toolkit names it,"
                    + b" like escape m: "
                    + visible(os.fsencode(str(value)))
                    + b"\n",
                )
                return
            # An earlier sourcing's binding of the same keys goes; one of
            # other keys stays, as a second key.
            handler.rilk = True
            new = bindings.bindings[-1]
            for b in list(bindings.bindings[:-1]):
                if getattr(b.handler, "rilk", False) and b.keys == new.keys:
                    bindings.remove(b.handler)

        events.on_ptk_create(on_create)

    # The jump command is a plain name, one line, that is not one of this
    # file's, nor a Python keyword or builtin, nor an alias of xonsh's (the
    # jump command of an earlier sourcing aside), nor a command the file
    # runs.
    def usable(name):
        if not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_-]*", name):
            return False
        if name.startswith("_rilk") or name.startswith("__rilk"):
            return False
        if name in ("rilk", "sh") or keyword.iskeyword(name):
            return False
        if name == getattr(builtins, "_rilk_jump_name", None):
            return True
        return name not in XSH.aliases and not hasattr(builtins, name)

    name = XSH.env.get("RILK_JUMP", "rj")
    if isinstance(name, str) and usable(name):
        XSH.aliases[name] = jump
        builtins._rilk_jump_name = name
    else:
        os.write(
            2,
            b"rilk: RILK_JUMP is not a usable command name: "
            + visible(os.fsencode(str(name)))
            + b"\n",
        )

    install_key(pick, go, cancelled, visible)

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
