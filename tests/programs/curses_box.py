# A curses program: a box with a list in it, and below it a column of long lines, one line
# inserted into it and another deleted; then it ends with the cursor on row 19.
import curses

LINES = ["%-2d %s" % (i, "the quick brown fox jumps over the lazy dog " * 2) for i in range(6)]


def draw(screen):
    screen.clear()
    for i, text in enumerate(LINES):
        screen.addstr(12 + i, 0, text[:70])
    screen.refresh()
    box = curses.newwin(8, 24, 2, 10)
    box.box()
    box.addstr(0, 2, " list ")
    for i, word in enumerate(["alpha", "beta", "gamma", "delta", "epsilon", "zeta"]):
        box.addstr(1 + i, 2, word)
    box.refresh()
    screen.move(13, 0)
    screen.insertln()
    screen.addstr(13, 0, "inserted")
    screen.refresh()
    screen.move(16, 0)
    screen.deleteln()
    screen.refresh()


curses.wrapper(draw)
curses.putp(curses.tparm(curses.tigetstr("cup"), 19, 0))
