; LOADER.COM: SPLICER's own program inside DOSBox. SPLICER does all the work on the game
; natively (script, unpacking, patches) and leaves two files for this loader: the game's
; unpacked executable, and a run file with the game's entry point and stack, its command
; tail, the redirection tables as DOS paths and the script's writes into the image. The loader
;   1. has DOS load the executable without running it (its process record, environment,
;      relocations and memory come from DOS itself),
;   2. makes the script's writes again at the segment DOS chose, adding that segment to every
;      relocatable value,
;   3. puts the file-open hook in front of INT 21h, makes the game the current process and
;      jumps to its entry point with DS = ES = its process record and cleared registers,
;   4. when the game ends, removes the hook and ends too.
; Command tail: the run file, then the status file. The status file receives "RUN" just
; before the game starts, or the one-line error that stopped the loader before that.
;
; Run file layout (little-endian); every path is a zero-terminated DOS path:
;   0000  4   "SPLR"                 0010  128  executable to load
;   0004  2   format version (1)     0090  128  the game's own name for its environment
;   0006  2   entry IP               0110  128  command tail as at PSP:80h (count, text, CR)
;   0008  2   entry CS, relative     0190  128  level directory ("" or ending in "\")
;   000A  2   SP                     0210  384  EGAHEAD, EGASPRIT, EGALATCH targets
;   000C  2   SS, relative           0390  24 x 128  level files: level number, path
;   000E  1   number of level files
; then the writes, each a type byte: 1 copy (dword image address, word count, the bytes),
; 2 add the load segment to a word (dword image address), 0 end.

        cpu     8086
        bits    16
        org     100h

HEADER_SIZE     equ 0F90h
SLOT            equ 128
MAX_LEVELS      equ 24
PATH_LIMIT      equ 256             ; the hook's buffer for level directory + name

OP_END          equ 0
OP_COPY         equ 1
OP_RELOCATE     equ 2

section .text

start:
        cld
        mov     sp, stack_top
        ; The run file and the status file named on the command tail.
        mov     si, 81h
        mov     di, run_name
        call    take_word
        jc      .no_names
        mov     di, status_name
        call    take_word
        jnc     .names
.no_names:
        mov     ax, 4C02h           ; nothing to report to: SPLICER sees no status file
        int     21h
.names:
        ; A .COM owns all free memory; keep only the loader so that DOS can load the game.
        mov     bx, loader_end + 15
        mov     cl, 4
        shr     bx, cl
        mov     ah, 4Ah
        int     21h                 ; ES = own process record
        mov     si, msg_shrink
        jc      fail

        call    read_header
        call    load_game
        call    name_game_in_environment
        call    replay_writes
        mov     bx, [run_handle]
        mov     ah, 3Eh
        int     21h

        ; Tell SPLICER the game is starting: from here on nothing can fail before it runs.
        mov     si, msg_run
        call    write_status

        ; The game's termination comes back to game_ended, with the stack DOS restores for
        ; the parent taken from our process record.
        mov     es, [game_psp]
        mov     word [es:0Ah], game_ended
        mov     [es:0Ch], cs

        ; Hook INT 21h.
        mov     ax, 3521h
        int     21h
        mov     [old21], bx
        mov     [old21 + 2], es
        mov     dx, hook21
        mov     ax, 2521h
        int     21h

        ; The game becomes the current process. When it ends, DOS takes the parent's stack
        ; from the parent's process record (where its own load call would have saved it):
        ; set only after our last DOS call, which may overwrite it.
        mov     bx, [game_psp]
        mov     ah, 50h
        int     21h
        mov     word [2Eh], exit_frame
        mov     [30h], cs

        ; Its stack, DS = ES = its process record, general registers cleared, its entry point.
        mov     ax, [load_seg]
        add     [hdr_ss], ax
        add     [hdr_cs], ax
        cli
        mov     ss, [hdr_ss]
        mov     sp, [hdr_sp]
        sti
        mov     ax, [game_psp]
        mov     ds, ax
        mov     es, ax
        xor     ax, ax
        xor     bx, bx
        xor     cx, cx
        xor     dx, dx
        xor     si, si
        xor     di, di
        xor     bp, bp
        jmp     far [cs:hdr_ip]

; DOS resumes here when the game has ended; only CS can be trusted.
game_ended:
        cli
        mov     ax, cs
        mov     ss, ax
        mov     sp, stack_top
        sti
        mov     ds, ax
        mov     es, ax
        cld
        push    ds
        lds     dx, [old21]
        mov     ax, 2521h
        int     21h
        pop     ds
        mov     ax, 4C00h
        int     21h

; --- start-up steps ---------------------------------------------------------------------

; Opens the run file and reads its fixed part.
read_header:
        mov     dx, run_name
        mov     ax, 3D00h
        int     21h
        mov     si, msg_run_open
        jc      fail_run
        mov     [run_handle], ax
        mov     dx, header
        mov     cx, HEADER_SIZE
        call    read_exact
        mov     si, msg_run_damaged
        jc      fail_run
        cmp     word [hdr_magic], 'SP'
        jne     fail_run
        cmp     word [hdr_magic + 2], 'LR'
        jne     fail_run
        cmp     word [hdr_version], 1
        jne     fail_run
        cmp     byte [hdr_levels], MAX_LEVELS
        ja      fail_run
        ret

; Has DOS load the game without running it, with its command tail and the two default file
; control blocks parsed from it, as the command interpreter does.
load_game:
        push    cs
        pop     es
        mov     si, hdr_tail + 1
        mov     di, fcb1
        mov     ax, 2901h
        int     21h
        mov     di, fcb2
        mov     ax, 2901h
        int     21h
        mov     word [exec_tail], hdr_tail
        mov     [exec_tail + 2], cs
        mov     word [exec_fcb1], fcb1
        mov     [exec_fcb1 + 2], cs
        mov     word [exec_fcb2], fcb2
        mov     [exec_fcb2 + 2], cs
        mov     dx, hdr_exe
        mov     bx, exec_block
        mov     ax, 4B01h
        int     21h
        push    cs                  ; the load call may leave other segments behind
        pop     ds
        push    cs
        pop     es
        jnc     .loaded
        mov     si, msg_no_memory
        cmp     ax, 8
        je      fail_game
        mov     si, msg_load_error
        jmp     fail_game
.loaded:
        ; After a load-only call the new program is the current process; take its process
        ; record and make the loader current again.
        mov     ah, 62h
        int     21h
        mov     [game_psp], bx
        mov     bx, cs
        mov     ah, 50h
        int     21h
        mov     ax, [game_psp]
        add     ax, 10h
        mov     [load_seg], ax
        ; The default file control blocks, in case DOS did not copy them from the block.
        mov     es, [game_psp]
        mov     si, fcb1
        mov     di, 5Ch
        mov     cx, 16
        rep     movsb
        mov     si, fcb2
        mov     cx, 16
        rep     movsb
        ; The writes rely on the image lying right behind the process record.
        mov     bx, [exec_cs]
        sub     bx, [hdr_cs]
        cmp     bx, ax
        mov     si, msg_placement
        jne     fail_game
        ; The image may be written up to the end of the game's memory block: capacity in
        ; bytes = paragraphs from the load segment to the block's end * 16.
        mov     es, [game_psp]
        mov     ax, [es:2]
        sub     ax, [load_seg]
        mov     dx, ax
        mov     cl, 4
        shl     ax, cl
        mov     cl, 12
        shr     dx, cl
        mov     [capacity], ax
        mov     [capacity + 2], dx
        ret

; DOS names the program by the file it loaded; the game gets its own name in the game folder
; instead, so that a game reading its own executable reads the real one.
name_game_in_environment:
        mov     es, [game_psp]
        mov     es, [es:2Ch]
        mov     ax, es
        dec     ax
        push    ds
        mov     ds, ax
        mov     dx, [3]             ; size of the environment block, from its memory block
        pop     ds
        mov     cl, 4
        shl     dx, cl
        xor     di, di
        cmp     byte [es:0], 0
        je      .no_variables
.scan:  ; the variables end at the first empty string
        cmp     di, dx
        jae     .no_room
        cmp     byte [es:di], 0
        je      .variables_end
.skip:  inc     di
        cmp     di, dx
        jae     .no_room
        cmp     byte [es:di], 0
        jne     .skip
        inc     di
        jmp     .scan
.no_variables:
.variables_end:
        add     di, 3               ; the empty string, then the count of strings that follow
        mov     si, hdr_program
.copy:  cmp     di, dx
        jae     .no_room
        lodsb
        stosb
        or      al, al
        jnz     .copy
        ret
.no_room:
        mov     si, msg_environment
        jmp     fail_game

; Makes the script's writes into the image again, in the order the script made them.
replay_writes:
        mov     dx, op_type
        mov     cx, 1
        call    read_exact
        jc      .damaged
        mov     al, [op_type]
        cmp     al, OP_END
        je      .done
        cmp     al, OP_COPY
        je      .copy
        cmp     al, OP_RELOCATE
        je      .relocate
.damaged:
        mov     si, msg_run_damaged
        jmp     fail_run
.done:
        ret
.copy:
        mov     dx, op_address
        mov     cx, 6
        call    read_exact
        jc      .damaged
        mov     cx, [op_count]
        cmp     cx, 0FFF0h
        ja      .damaged
        call    check_range
        call    image_pointer       ; ES:DI
        mov     cx, [op_count]
        mov     bx, [run_handle]
        push    ds
        push    es
        pop     ds
        mov     dx, di
        mov     ah, 3Fh
        int     21h
        pop     ds
        jc      .damaged
        cmp     ax, [op_count]
        jne     .damaged
        jmp     replay_writes
.relocate:
        mov     dx, op_address
        mov     cx, 4
        call    read_exact
        jc      .damaged
        mov     word [op_count], 2
        call    check_range
        call    image_pointer
        mov     ax, [load_seg]
        add     [es:di], ax
        jmp     replay_writes

; Stops unless op_count bytes from image address op_address lie in the game's memory.
check_range:
        mov     ax, [op_address]
        mov     dx, [op_address + 2]
        add     ax, [op_count]
        adc     dx, 0
        cmp     dx, [capacity + 2]
        jb      .inside
        ja      .outside
        cmp     ax, [capacity]
        jbe     .inside
.outside:
        mov     si, msg_outside
        call    message_start
        mov     ax, [op_address]
        mov     dx, [op_address + 2]
        call    message_hex_address
        mov     si, msg_outside_end
        call    message_add
        call    message_add_game
        jmp     message_fail
.inside:
        ret

; ES:DI = the image byte at op_address.
image_pointer:
        mov     ax, [op_address]
        mov     dx, [op_address + 2]
        mov     di, ax
        and     di, 0Fh
        mov     cl, 4
        shr     ax, cl
        mov     cl, 12
        shl     dx, cl
        or      ax, dx
        add     ax, [load_seg]
        mov     es, ax
        ret

; --- the file-open hook -----------------------------------------------------------------

; In front of INT 21h while the game runs. Only "open an existing file" (AH = 3Dh, any access
; mode) is looked at: its name is mapped, the previous service opens the mapped name with
; every other register as the game set it, and its handle or error and carry flag go back.
; Creates and every other request go straight to the previous service.
hook21:
        cmp     ah, 3Dh
        je      .open
        jmp     far [cs:old21]
.open:
        push    ax
        push    bx
        push    cx
        push    si
        push    di
        push    es
        mov     [cs:mapped], dx
        mov     [cs:mapped + 2], ds
        mov     si, dx
        call    map_name
        pop     es
        pop     di
        pop     si
        pop     cx
        pop     bx
        pop     ax
        jc      .too_long
        push    ds
        push    dx
        lds     dx, [cs:mapped]
        pushf
        call    far [cs:old21]
        pop     dx
        pop     ds
        push    bp
        mov     bp, sp              ; BP+2 IP, BP+4 CS, BP+6 the game's flags
        jc      .failed
        and     byte [bp + 6], 0FEh
        pop     bp
        iret
.too_long:
        mov     ax, 3               ; path not found
        push    bp
        mov     bp, sp
.failed:
        or      byte [bp + 6], 1
        pop     bp
        iret

; The name mapping: DS:SI is the game's name. Sets `mapped` to the name to open instead, or
; leaves it; CF when level directory and name do not fit the buffer.
;  - LEVELnn...: the first registered level file for level nn, else the level directory in
;    front of the name (a name without two digits there matches no level file);
;  - EGAHEAD..., EGASPRIT..., EGALATCH...: that kind's target, whatever follows;
;  - anything else: unchanged.
map_name:
        push    cs
        pop     es
        mov     di, text_level
        mov     cx, 5
        call    prefix_matches
        jne     .graphics
        mov     al, [si + 5]
        sub     al, '0'
        cmp     al, 9
        ja      .directory
        mov     bl, [si + 6]
        sub     bl, '0'
        cmp     bl, 9
        ja      .directory
        mov     ah, 10
        mul     ah
        add     al, bl              ; the level number
        mov     cl, [cs:hdr_levels]
        xor     ch, ch
        jcxz    .directory
        mov     di, hdr_level_files
.search:
        cmp     [cs:di], al
        je      .level_file
        add     di, SLOT
        loop    .search
.directory:
        cmp     byte [cs:hdr_level_dir], 0
        je      .unchanged
        mov     di, name_buffer
        mov     bx, hdr_level_dir
.copy_directory:
        mov     al, [cs:bx]
        or      al, al
        jz      .copy_name
        stosb
        inc     bx
        jmp     .copy_directory
.copy_name:
        lodsb
        stosb
        or      al, al
        jz      .built
        cmp     di, name_buffer + PATH_LIMIT
        jb      .copy_name
        stc
        ret
.built:
        mov     word [cs:mapped], name_buffer
        jmp     .ours
.level_file:
        inc     di
        mov     [cs:mapped], di
        jmp     .ours
.graphics:
        mov     di, text_egahead
        mov     cx, 7
        mov     bx, hdr_egahead
        call    prefix_matches
        je      .target
        mov     di, text_egasprit
        mov     cx, 8
        mov     bx, hdr_egasprit
        call    prefix_matches
        je      .target
        mov     di, text_egalatch
        mov     cx, 8
        mov     bx, hdr_egalatch
        call    prefix_matches
        jne     .unchanged
.target:
        mov     [cs:mapped], bx
.ours:
        mov     [cs:mapped + 2], cs
.unchanged:
        clc
        ret

; ZF when the CX characters at DS:SI match the upper-case text at ES:DI without regard to
; case. The comparison stops at the first difference, so it never reads past the name's end.
prefix_matches:
        push    si
.next:  lodsb
        cmp     al, 'a'
        jb      .compare
        cmp     al, 'z'
        ja      .compare
        sub     al, 'a' - 'A'
.compare:
        cmp     al, [es:di]
        jne     .done
        inc     di
        loop    .next
        cmp     al, al              ; all matched: ZF
.done:  pop     si
        ret

; --- helpers ----------------------------------------------------------------------------

; Copies the next blank-separated word of the command tail at SI to DI, zero-terminated; CF
; when there is none or it is longer than a path slot.
take_word:
.skip:  cmp     si, 100h
        jae     .none
        lodsb
        cmp     al, ' '
        je      .skip
        cmp     al, 9
        je      .skip
        cmp     al, 0Dh
        je      .none
        mov     cx, SLOT - 1
.copy:  stosb
        cmp     si, 100h
        jae     .none
        lodsb
        cmp     al, ' '
        je      .end
        cmp     al, 9
        je      .end
        cmp     al, 0Dh
        je      .end
        loop    .copy
.none:  stc
        ret
.end:   dec     si
        mov     byte [di], 0
        clc
        ret

; Reads CX bytes of the run file to DS:DX; CF when fewer arrive.
read_exact:
        mov     bx, [run_handle]
        mov     ah, 3Fh
        push    cx
        int     21h
        pop     cx
        jc      .short
        cmp     ax, cx
        jne     .short
        clc
        ret
.short: stc
        ret

; Replaces the status file by the zero-terminated text at SI.
write_status:
        mov     di, si
        xor     cx, cx
.length:
        cmp     byte [di], 0
        je      .create
        inc     di
        inc     cx
        jmp     .length
.create:
        push    cx
        mov     dx, status_name
        xor     cx, cx
        mov     ah, 3Ch
        int     21h
        pop     cx
        jc      .lost
        mov     bx, ax
        mov     dx, si
        mov     ah, 40h
        int     21h
        mov     ah, 3Eh
        int     21h
        ret
.lost:  mov     ax, 4C03h
        int     21h

; Error reports: a message is built in message_buffer and ends the loader.
message_start:
        push    cs
        pop     es
        mov     di, message_buffer
message_add:
.copy:  lodsb
        or      al, al
        jz      .done
        cmp     di, message_buffer + 250
        jae     .copy
        stosb
        jmp     .copy
.done:  ret

; The game's name as the messages give it: its environment name without "C:\".
message_add_game:
        mov     si, hdr_program + 3
        jmp     message_add

; DX:AX as "0x" and five hexadecimal digits.
message_hex_address:
        push    ax
        mov     si, text_hex_prefix
        call    message_add
        mov     al, dl
        call    .digit
        pop     ax
        push    ax
        mov     al, ah
        mov     cl, 4
        shr     al, cl
        call    .digit
        pop     ax
        push    ax
        mov     al, ah
        call    .digit
        pop     ax
        push    ax
        mov     cl, 4
        shr     al, cl
        call    .digit
        pop     ax
.digit: and     al, 0Fh
        add     al, '0'
        cmp     al, '9'
        jbe     .store
        add     al, 'A' - '0' - 10
.store: stosb
        ret

message_fail:
        mov     byte [di], 0
        mov     si, message_buffer
        call    write_status
        mov     ax, 4C01h
        int     21h

; Stops with the message at SI followed by the game's name.
fail_game:
        call    message_start
        call    message_add_game
        jmp     message_fail

; Stops with the message at SI followed by the run file's name.
fail_run:
        call    message_start
        mov     si, run_name
        call    message_add
        jmp     message_fail

; Stops with the message at SI.
fail:
        call    message_start
        jmp     message_fail

; --- data -------------------------------------------------------------------------------

text_level      db 'LEVEL'
text_egahead    db 'EGAHEAD'
text_egasprit   db 'EGASPRIT'
text_egalatch   db 'EGALATCH'
text_hex_prefix db '0x', 0
msg_run         db 'RUN', 0
msg_shrink      db 'Error: The loader cannot free memory for the game', 0
msg_run_open    db 'Error: The loader cannot open its run file ', 0
msg_run_damaged db 'Error: The loader', 27h, 's run file is damaged: ', 0
msg_no_memory   db 'Error: Insufficient memory to load ', 0
msg_load_error  db 'Error: Unknown error code encountered while loading ', 0
msg_placement   db 'Error: DOS did not load the image right behind the process record of ', 0
msg_environment db 'Error: The environment has no room for the program name of ', 0
msg_outside     db 'Error: A patch at image address ', 0
msg_outside_end db ' lies outside the memory DOS gave ', 0

exec_block:
exec_env        dw 0                ; a copy of the loader's environment
exec_tail       dd 0
exec_fcb1       dd 0
exec_fcb2       dd 0
exec_sssp       dd 0                ; filled in by DOS
exec_ip         dw 0
exec_cs         dw 0

section .bss

header:
hdr_magic       resb 4
hdr_version     resw 1
hdr_ip          resw 1              ; hdr_ip and hdr_cs form the far jump to the game
hdr_cs          resw 1
hdr_sp          resw 1
hdr_ss          resw 1
hdr_levels      resb 1
                resb 1
hdr_exe         resb SLOT
hdr_program     resb SLOT
hdr_tail        resb SLOT
hdr_level_dir   resb SLOT
hdr_egahead     resb SLOT
hdr_egasprit    resb SLOT
hdr_egalatch    resb SLOT
hdr_level_files resb SLOT * MAX_LEVELS

run_name        resb SLOT
status_name     resb SLOT
run_handle      resw 1
game_psp        resw 1
load_seg        resw 1
capacity        resd 1              ; bytes from the load segment to the block's end
old21           resd 1
mapped          resd 1              ; the name the hook opens
op_type         resb 1
op_address      resd 1
op_count        resw 1
fcb1            resb 37
fcb2            resb 37
message_buffer  resb 256
name_buffer     resb PATH_LIMIT + 2
                resb 512
exit_frame      resb 128            ; DOS restores the parent's stack here when the game ends
stack_top:
loader_end:
