# Windows package: filled below.
