; The sample game's MOXY.EXE: a small DOS program of ours in place of the MOX game. Its load
; module has the size of the one game build SPLICER and ZUNDER3 know, so both take it for the
; game; the sample's generator pads the module and puts the game's data at the fixed places
; ZUNDER3 reads (the graphics header, the map directory and the dictionaries).
;
; It plays nothing. It writes SEEN.TXT into the current folder with what a game would see:
; its title (the first bytes of its image, which a patch script may overwrite), the levels its
; map directory lists with the length of each packed map header, and the first line of the
; level files LEVEL01.MX3 and LEVEL02.MX3 it opens (SPLICER may redirect them). Creating
; SEEN.TXT is never redirected. It ends with status 0, which closes DOSBox.

        cpu     8086
        bits    16

MODULE_SIZE     equ 207760          ; the game build's load module
HEADER_SIZE     equ 32
DIRECTORY       equ 149024 - HEADER_SIZE  ; the map directory: file offset 149024
LEVELS          equ 100
OUTPUT          equ 4000h           ; the text is gathered here, in the image's zero fill
BUFFER          equ 3000h           ; a level file's first bytes
BUFFER_SIZE     equ 200

        section header start=0
        dw      'MZ'
        dw      (MODULE_SIZE + HEADER_SIZE) % 512   ; bytes in the last page
        dw      (MODULE_SIZE + HEADER_SIZE + 511) / 512
        dw      0                   ; no relocations
        dw      HEADER_SIZE / 16    ; header paragraphs
        dw      100h                ; memory needed beyond the module (the stack)
        dw      0FFFFh              ; memory wanted
        dw      3300h               ; SS, above the module
        dw      0800h               ; SP
        dw      0                   ; checksum
        dw      start               ; IP
        dw      0                   ; CS
        dw      1Ch                 ; relocation table
        dw      0                   ; overlay
        times   HEADER_SIZE - ($ - $$) db 0

        section code start=HEADER_SIZE vstart=0

; Image offset 0: the game's title, zero-terminated, in a field of 64 bytes.
title   db      'MOXY sample game 1.0', 0
        times   64 - ($ - title) db 0

start:  mov     ax, cs              ; the code is at the image's start: CS is the load segment
        mov     ds, ax
        mov     es, ax
        cld
        mov     di, OUTPUT

        mov     si, t_title
        call    puts
        mov     si, title
        call    puts
        call    newline

        ; The map directory: the RLEW tag, 100 header offsets, 100 packed header lengths.
        push    ds
        mov     ax, cs
        add     ax, DIRECTORY >> 4
        mov     ds, ax
        mov     si, DIRECTORY & 0Fh
        mov     ax, [si]
        pop     ds
        push    ax
        mov     si, t_directory
        call    puts
        pop     ax
        call    hex4
        call    newline
        xor     bx, bx              ; the level
.level: push    ds
        mov     ax, cs
        add     ax, DIRECTORY >> 4
        mov     ds, ax
        mov     si, (DIRECTORY & 0Fh) + 2 + 4 * LEVELS
        mov     cl, [si + bx]       ; its header length
        mov     si, (DIRECTORY & 0Fh) + 2
        shl     bx, 1
        shl     bx, 1
        mov     dx, [si + bx]       ; its header offset, low and high word
        mov     bp, [si + bx + 2]
        shr     bx, 1
        shr     bx, 1
        pop     ds
        or      cl, cl
        jz      .next
        push    dx
        mov     si, t_level
        call    puts
        mov     ax, bx
        call    decimal
        mov     si, t_header
        call    puts
        mov     al, cl
        xor     ah, ah
        call    decimal
        mov     si, t_at
        call    puts
        mov     ax, bp
        call    hex4
        pop     ax
        call    hex4
        call    newline
.next:  inc     bx
        cmp     bx, LEVELS
        jb      .level

        mov     si, n_level01
        call    show_file
        mov     si, n_level02
        call    show_file

        mov     dx, n_seen
        xor     cx, cx
        mov     ah, 3Ch
        int     21h
        jc      .end
        mov     bx, ax
        mov     cx, di
        sub     cx, OUTPUT
        mov     dx, OUTPUT
        mov     ah, 40h
        int     21h
        mov     ah, 3Eh
        int     21h
.end:   mov     ax, 4C00h
        int     21h

; "NAME: " and the file's first line, or "not found" and the DOS error code. SI = name.
show_file:
        push    si
        call    puts
        mov     al, ':'
        stosb
        mov     al, ' '
        stosb
        pop     dx
        mov     ax, 3D00h           ; open for reading
        int     21h
        jc      .failed
        mov     bx, ax
        mov     dx, BUFFER
        mov     cx, BUFFER_SIZE
        mov     ah, 3Fh
        int     21h
        jc      .failed
        mov     cx, ax
        mov     ah, 3Eh
        int     21h
        mov     si, BUFFER
        jcxz    .done
.copy:  lodsb
        cmp     al, 0Dh
        je      .done
        cmp     al, 0Ah
        je      .done
        stosb
        loop    .copy
        jmp     .done
.failed:
        push    ax
        mov     si, t_failed
        call    puts
        pop     ax
        call    hex4
        mov     al, ')'
        stosb
.done:  jmp     newline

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

; AX in decimal.
decimal:
        push    bx
        push    cx
        push    dx
        mov     bx, 10
        xor     cx, cx
.divide:
        xor     dx, dx
        div     bx
        push    dx
        inc     cx
        or      ax, ax
        jnz     .divide
.digit: pop     ax
        add     al, '0'
        stosb
        loop    .digit
        pop     dx
        pop     cx
        pop     bx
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

t_title         db 'title: ', 0
t_directory     db 'map directory, RLEW tag ', 0
t_level         db 'level ', 0
t_header        db ': map header of ', 0
t_at            db ' bytes at ', 0
t_failed        db 'not found (DOS error ', 0
n_level01       db 'LEVEL01.MX3', 0
n_level02       db 'LEVEL02.MX3', 0
n_seen          db 'SEEN.TXT', 0
