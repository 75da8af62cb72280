# The demo's patch script for the sample game. SPLICER loads MOXY.EXE, makes these changes to
# the loaded program (the file stays as it is) and runs it in DOSBox.
%ext MX3
%version all

# The title the game shows, at the start of its image.
%patch 0 "MOXY sample game, patched by SPLICER" 0

# The map directory and dictionary ZUNDER3 built, where the game keeps its own: image address
# = the file offset (149024 and 182204) less the 32 bytes of MOXY.EXE's header. A name
# starting with \ is taken from the game's folder.
%patchfile 148992 \MAPHEAD.MOX
%patchfile 182172 \MAPDICT.MOX 0 1020

# Level 1's file comes from this folder.
%level.file 1 ONE.BIN
%end
