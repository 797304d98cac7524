#!/usr/bin/env python3
"""Saves the X display's root window as a PNG once something has been drawn on it.

usage: screenshot.py OUT.png [TIMEOUT_S]   (uses $DISPLAY; libX11 through ctypes)
"""
import ctypes
import ctypes.util
import struct
import sys
import time
import zlib


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


def grab(x11, display):
    screen = x11.XDefaultScreen(display)
    root = x11.XRootWindow(display, screen)
    w, h = x11.XDisplayWidth(display, screen), x11.XDisplayHeight(display, screen)
    img = x11.XGetImage(display, root, 0, 0, w, h, ctypes.c_ulong(0xFFFFFFFF), 2)  # ZPixmap
    if not img:
        return None
    im = img.contents
    raw = ctypes.string_at(im.data, im.bytes_per_line * im.height)
    rows = []
    for y in range(im.height):
        line = raw[y * im.bytes_per_line: y * im.bytes_per_line + im.width * 4]
        rgb = bytearray(im.width * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]
        rows.append(b"\x00" + bytes(rgb))
    x11.XDestroyImage(img) if hasattr(x11, "XDestroyImage") else None
    return im.width, im.height, rows


def write_png(path, w, h, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows), 6)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def main():
    out = sys.argv[1]
    timeout = float(sys.argv[2]) if len(sys.argv) > 2 else 60
    x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XRootWindow.restype = ctypes.c_ulong
    x11.XRootWindow.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XDefaultScreen.argtypes = [ctypes.c_void_p]
    x11.XDisplayWidth.argtypes = x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XGetImage.restype = ctypes.POINTER(XImage)
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                              ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("screenshot.py: no display")
    end = time.time() + timeout
    shot = None
    while time.time() < end:
        shot = grab(x11, display)
        # Something drawn: more than a handful of colours on the screen.
        if shot and len(set(b"".join(shot[2][::16]))) > 8:
            time.sleep(2)  # let the window finish painting
            shot = grab(x11, display)
            break
        time.sleep(1)
    if shot:
        write_png(out, *shot)
        print("screenshot:", out)


if __name__ == "__main__":
    main()
