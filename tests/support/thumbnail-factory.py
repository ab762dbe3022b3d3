#!/usr/bin/python3
# Asks GNOME's thumbnail factory for the thumbnail of one file, as GNOME Files does:
# the factory picks a thumbnailer from the .thumbnailer entries under XDG_DATA_DIRS and
# runs it in its sandbox. Prints where the saved thumbnail lies.
# usage: thumbnail-factory.py URI MIME-TYPE
import os
import sys

import gi

gi.require_version("GnomeDesktop", "3.0")
from gi.repository import GnomeDesktop, Gio  # noqa: E402

uri, mime = sys.argv[1], sys.argv[2]
size = GnomeDesktop.DesktopThumbnailSize.NORMAL
factory = GnomeDesktop.DesktopThumbnailFactory.new(size)
info = Gio.File.new_for_uri(uri).query_info("time::modified", Gio.FileQueryInfoFlags.NONE, None)
mtime = info.get_attribute_uint64("time::modified")
if not factory.can_thumbnail(uri, mime, mtime):
    sys.exit("no thumbnailer for " + mime)
pixbuf = factory.generate_thumbnail(uri, mime)
if pixbuf is None:
    sys.exit("the thumbnailer made nothing")
factory.save_thumbnail(pixbuf, uri, mtime)
print(GnomeDesktop.desktop_thumbnail_path_for_uri(uri, size))
