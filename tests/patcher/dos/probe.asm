; A stand-in for the game in SPLICER's DOSBox tests. The tests place this code at the start of
; a game image (plain or packed MOXY.EXE), list the words at image offsets 10h and 12h (and
; one far into the image) in its relocation table, and enter it at (load segment + 1):0010h.
; It writes RESULT.TXT into the current folder: the registers and process record it found,
; words and bytes at fixed image addresses (relocated ones less its own load segment), and
; what opening the level and graphics files and creating a file gave. It ends with status 42.

        cpu     8086
        bits    16
        org     0

ENTRY_SEGMENT   equ 1               ; relative to the load segment
%define CS_AT(label) ((label) - ENTRY_SEGMENT * 16)

        times   10h db 0
reloc_a dw      0111h               ; relocated by DOS
reloc_b dw      0222h               ; relocated, then overwritten by a plain patch
        times   20h - ($ - $$) db 0

start:
        mov     [cs:CS_AT(r_ax)], ax
        mov     [cs:CS_AT(r_bx)], bx
        mov     [cs:CS_AT(r_cx)], cx
        mov     [cs:CS_AT(r_dx)], dx
        mov     [cs:CS_AT(r_si)], si
        mov     [cs:CS_AT(r_di)], di
        mov     [cs:CS_AT(r_bp)], bp
        mov     [cs:CS_AT(r_ds)], ds
        mov     [cs:CS_AT(r_es)], es
        mov     [cs:CS_AT(r_ss)], ss
        mov     [cs:CS_AT(r_sp)], sp
        mov     ax, cs
        sub     ax, ENTRY_SEGMENT
        mov     ds, ax
        mov     es, ax
        mov     [load], ax
        cld
        mov     di, output

        mov     si, t_registers
        call    puts
        mov     bx, r_ax
        mov     cx, 7
.register:
        mov     al, ' '
        stosb
        mov     ax, [bx]
        call    hex4
        add     bx, 2
        loop    .register
        call    newline

        mov     si, t_record
        call    puts
        mov     si, t_no
        mov     ax, [r_ds]
        cmp     ax, [r_es]
        jne     .record
        add     ax, 10h
        cmp     ax, [load]
        jne     .record
        mov     si, t_yes
.record:
        call    puts
        call    newline

        mov     si, t_stack
        call    puts
        mov     ax, [r_ss]
        sub     ax, [load]
        call    hex4
        mov     al, ' '
        stosb
        mov     ax, [r_sp]
        call    hex4
        call    newline

        ; The command tail, whether a carriage return ends it, the two file control blocks.
        push    ds
        mov     ds, [r_ds]
        mov     si, 80h
        lodsb
        xor     ah, ah
        mov     cx, ax
        mov     bx, ax
        pop     ds
        mov     si, t_tail
        call    puts
        mov     si, 81h
        call    put_far_psp
        mov     si, t_ended
        call    puts
        push    ds
        mov     ds, [r_ds]
        mov     al, [81h + bx]
        pop     ds
        mov     si, t_no
        cmp     al, 0Dh
        jne     .cr
        mov     si, t_yes
.cr:    call    puts
        call    newline
        mov     si, t_fcb1
        call    puts
        mov     si, 5Dh
        mov     cx, 11
        call    put_far_psp
        mov     si, t_close
        call    puts
        call    newline
        mov     si, t_fcb2
        call    puts
        mov     si, 6Dh
        mov     cx, 11
        call    put_far_psp
        mov     si, t_close
        call    puts
        call    newline

        ; The program's name after the environment's variables.
        mov     si, t_program
        call    puts
        push    ds
        mov     ds, [r_ds]
        mov     ds, [2Ch]
        xor     si, si
.variable:
        lodsb
        or      al, al
        jz      .names
.in_variable:
        lodsb
        or      al, al
        jnz     .in_variable
        jmp     .variable
.names: add     si, 2
.name:  lodsb
        or      al, al
        jz      .named
        stosb
        jmp     .name
.named: pop     ds
        mov     si, t_close
        call    puts
        call    newline

        ; Words and bytes at fixed image addresses.
%macro image_label 1                ; "image " and the address in five hexadecimal digits
        mov     si, t_image
        call    puts
        mov     ax, %1 >> 16
        call    hex1
        mov     ax, %1 & 0FFFFh
        call    hex4
%endmacro
%macro image_word 2                 ; address, 1 = relocated
        image_label %1
        mov     al, ':'
        stosb
        mov     al, ' '
        stosb
        push    es
        mov     ax, [load]
        add     ax, %1 >> 4
        mov     es, ax
        mov     ax, [es:%1 & 0Fh]
        pop     es
%if %2
        sub     ax, [load]
%endif
        call    hex4
%endmacro
%macro image_text 2                 ; address, length
        image_label %1
        mov     si, t_colon_open
        call    puts
        push    ds
        mov     ax, [load]
        add     ax, %1 >> 4
        mov     ds, ax
        mov     si, %1 & 0Fh
        mov     cx, %2
        rep     movsb
        pop     ds
        mov     si, t_close
        call    puts
        call    newline
%endmacro
        image_word 00010h, 1
        call    newline
        image_word 00012h, 0
        call    newline
        image_word 25000h, 1
        call    newline
        image_text 20000h, 8
        image_word 20010h, 1
        call    newline
        image_word 20012h, 0
        mov     al, ' '
        stosb
        push    es
        mov     ax, [load]
        add     ax, 2001h
        mov     es, ax
        mov     ax, [es:4]
        pop     es
        sub     ax, [load]
        call    hex4
        call    newline
        image_text 31000h, 16
        ; A patch of more than one copy record: its start, the join of its first two records
        ; (65520 bytes in) and its end.
        image_text 02000h, 16
        image_text 11FE8h, 16
        image_text 1FFF0h, 16

        ; Opens of the redirected names, a create, and the created name opened again.
        mov     bx, opens
.open:  mov     si, [bx]
        or      si, si
        jz      .opened
        mov     al, [bx + 2]
        call    open_and_show
        add     bx, 4
        jmp     .open
.opened:
        mov     si, t_create
        call    puts
        mov     si, n_level05
        call    puts
        mov     al, ':'
        stosb
        mov     al, ' '
        stosb
        mov     dx, n_level05
        xor     cx, cx
        mov     ah, 3Ch
        int     21h
        jc      .create_failed
        mov     bx, ax
        mov     dx, t_created
        mov     cx, 7
        mov     ah, 40h
        int     21h
        mov     ah, 3Eh
        int     21h
        mov     si, t_ok
        call    puts
        jmp     .created
.create_failed:
        call    error
.created:
        call    newline
        mov     si, n_level05
        xor     al, al
        call    open_and_show

        ; RESULT.TXT
        mov     dx, n_result
        xor     cx, cx
        mov     ah, 3Ch
        int     21h
        jc      .end
        mov     bx, ax
        mov     cx, di
        sub     cx, output
        mov     dx, output
        mov     ah, 40h
        int     21h
        mov     ah, 3Eh
        int     21h
.end:   mov     ax, 4C2Ah
        int     21h

; "open NAME mode MM: " and the file's first bytes, or "error" and the DOS error code.
; SI = name, AL = access mode.
open_and_show:
        push    bx
        push    ax
        push    si
        mov     si, t_open
        call    puts
        pop     si
        push    si
        call    puts
        mov     si, t_mode
        call    puts
        pop     dx
        pop     ax
        push    ax
        call    hex2
        mov     al, ':'
        stosb
        mov     al, ' '
        stosb
        pop     ax
        mov     ah, 3Dh
        int     21h
        jc      .failed
        mov     bx, ax
        mov     dx, di              ; read straight into the output
        mov     cx, 40
        mov     ah, 3Fh
        int     21h
        jc      .read_failed
        add     di, ax
        mov     ah, 3Eh
        int     21h
        jmp     .done
.read_failed:
.failed:
        call    error
.done:  call    newline
        pop     bx
        ret

error:  push    ax
        mov     si, t_error
        call    puts
        pop     ax
        jmp     hex4

; CX bytes from the process record at SI.
put_far_psp:
        push    ds
        mov     ds, [r_ds]
        rep     movsb
        pop     ds
        ret

puts:   lodsb
        or      al, al
        jz      .done
        stosb
        jmp     puts
.done:  ret

newline:
        mov     al, 0Ah
        stosb
        ret

hex4:   push    ax
        mov     al, ah
        call    hex2
        pop     ax
hex2:   push    ax
        push    cx
        mov     cl, 4
        shr     al, cl
        pop     cx
        call    hex1
        pop     ax
hex1:   and     al, 0Fh
        add     al, '0'
        cmp     al, '9'
        jbe     .store
        add     al, 'A' - '0' - 10
.store: stosb
        ret

t_registers     db 'registers:', 0
t_record        db 'DS and ES hold the process record: ', 0
t_stack         db 'stack: ', 0
t_tail          db 'tail: [', 0
t_close         db ']', 0
t_ended         db '] ended by a carriage return: ', 0
t_colon_open    db ': [', 0
t_fcb1          db 'fcb1: [', 0
t_fcb2          db 'fcb2: [', 0
t_program       db 'program: [', 0
t_image         db 'image ', 0
t_open          db 'open ', 0
t_mode          db ' mode ', 0
t_create        db 'create ', 0
t_created       db 'created'
t_ok            db 'ok', 0
t_error         db 'error ', 0
t_yes           db 'yes', 0
t_no            db 'no', 0

n_level05       db 'LEVEL05.MX3', 0
n_level07       db 'level07.mx3', 0
n_level12       db 'LEVEL12.MX3', 0
n_egahead       db 'EGAHEAD.MX3', 0
n_egasprit      db 'EgaSprit.MX3', 0
n_egalatch      db 'EGALATCH.XYZ', 0
n_config        db 'CONFIG.MX3', 0
n_result        db 'RESULT.TXT', 0

; Names opened and their access modes: read, read/write, deny-none read, deny-all read/write.
opens   dw      n_level05, 00h
        dw      n_level07, 02h
        dw      n_level12, 40h
        dw      n_egahead, 00h
        dw      n_egasprit, 12h
        dw      n_egalatch, 00h
        dw      n_config, 00h
        dw      0

section .bss
load    resw 1
r_ax    resw 1
r_bx    resw 1
r_cx    resw 1
r_dx    resw 1
r_si    resw 1
r_di    resw 1
r_bp    resw 1
r_ds    resw 1
r_es    resw 1
r_ss    resw 1
r_sp    resw 1
output     resb 4096
