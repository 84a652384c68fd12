# Prints the size of the terminal on standard input as the kernel gives it to programs:
# rows, columns, width and height in pixels.
import fcntl
import struct
import termios

print(*struct.unpack("HHHH", fcntl.ioctl(0, termios.TIOCGWINSZ, bytes(8))))
