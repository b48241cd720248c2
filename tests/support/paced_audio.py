#!/usr/bin/python3
"""Sound devices that keep to the wall clock, for SDL's disk driver with SDL_DISKAUDIODELAY=0.

The disk driver paces itself by one sleep per buffer and falls behind real time when the CPUs are
busy. With no sleep it reads and writes as fast as the files let it: given named pipes, these two
ends set its pace by the clock, as a sound card's crystal would, however late the program's
threads run (what is owed is made up at once, as a card's buffer would hold it).

  paced_audio.py source FIFO FILE BYTES_PER_SECOND
      a microphone: FILE's bytes into FIFO. Nothing is due while the device is paused (before
      its first read, which the first buffer waiting in the pipe shows); from that read on the
      bytes follow the clock, silence after its end. Each opening of the device starts at FILE's
      beginning.
  paced_audio.py sink FIFO BYTES_PER_SECOND
      a loudspeaker: FIFO's bytes taken by the clock from the device's opening on, so that the
      player's clock (the sound it has handed over) keeps to real time.

Both run until killed.
"""
import errno
import fcntl
import os
import sys
import termios
import time

TICK = 0.005
# One buffer of the device (1024 frames of 16-bit stereo).
BUFFER = 4096
F_SETPIPE_SZ = getattr(fcntl, "F_SETPIPE_SZ", 1031)


def queued(fd):
    return int.from_bytes(fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"), "little")


def nonblocking(fd):
    fcntl.fcntl(fd, fcntl.F_SETFL, fcntl.fcntl(fd, fcntl.F_GETFL) | os.O_NONBLOCK)


def source(fifo, path, rate):
    data = open(path, "rb").read()
    while True:
        fd = os.open(fifo, os.O_WRONLY)  # waits for the device to open
        try:
            nonblocking(fd)
            sent = os.write(fd, data[:BUFFER])
            # Paused until the device takes the first buffer, at the latest now and at the
            # earliest when it was last seen waiting. The device's paused loop looks again only
            # every buffer's time: the buffer it took late is owed too.
            start = time.monotonic()
            while queued(fd) > 0:
                start = time.monotonic()
                time.sleep(TICK)
            while True:
                due = BUFFER + int((time.monotonic() - start) * rate) & ~3
                if due > sent:
                    # Past the file's end the microphone hears silence, as the disk driver's does.
                    chunk = data[sent:due]
                    try:
                        sent += os.write(fd, chunk + bytes(due - sent - len(chunk)))
                    except BlockingIOError:
                        pass  # the pipe is full: the device holds (paused, or stopping)
                time.sleep(TICK)
        except BrokenPipeError:
            pass  # the device closed: the next opening starts again
        finally:
            os.close(fd)


def sink(fifo, rate):
    while True:
        fd = os.open(fifo, os.O_RDONLY)  # waits for the device to open
        try:
            # A small pipe: the player's clock leads the sound taken by at most a buffer or two.
            fcntl.fcntl(fd, F_SETPIPE_SZ, BUFFER)
        except OSError:
            pass
        nonblocking(fd)
        start, taken = time.monotonic(), 0
        while True:
            due = int((time.monotonic() - start) * rate) & ~3
            if due > taken:
                try:
                    got = os.read(fd, due - taken)
                    if not got:
                        break  # the device closed
                    taken += len(got)
                except BlockingIOError:
                    pass
            time.sleep(TICK)
        os.close(fd)


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "source":
        source(sys.argv[2], sys.argv[3], int(sys.argv[4]))
    elif len(sys.argv) == 4 and sys.argv[1] == "sink":
        sink(sys.argv[2], int(sys.argv[3]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
