; The kit's released game: a small DOS program that keeps its map header (the RLEW tag and the
; 100 map offsets into GAMEMAPS) inside its own image, as the games whose header is linked
; into the executable do. It plays nothing. It opens its maps file, GAMEMAPS under its own
; extension, reads the map of the level its command line names ("/QORLEVEL n", as the
; editor's launch passes it; level 0 without one) through that header, decodes each plane
; (the back-reference tokens, then the RLEW runs under the header's tag) and writes what it
; found into PLAYED.TXT in the current folder:
;
;   GAMEMAPS.VN5, map 3: "Level 3", 64 x 20
;   plane 0: 1A2B          the plane's checksum: for every cell, sum = (sum rol 1) + cell
;   plane 1: none          a plane the map does not have
;
; or one line saying what went wrong. It ends with status 0, which closes DOSBox.
;
; The folder's generator (released_game.h) writes the game's extension into the name at image
; offset 0 and the game's map header at image offset 16; what follows the load module in the
; file (the sample's graphics header and dictionary) is not loaded.

        cpu     8086
        bits    16

HEADER_SIZE     equ 32
IMAGE_SIZE      equ 2048            ; the load module: code and data, padded
; Segments after the load segment, in paragraphs: a stored plane, its RLEW form, the plane,
; the text written, the stack.
STORED          equ IMAGE_SIZE / 16
RLEW            equ STORED + 1000h
PLANE           equ RLEW + 1000h
TEXT            equ PLANE + 1000h
STACK           equ TEXT + 100h
STACK_BYTES     equ 400h
MEMORY          equ STACK + STACK_BYTES / 16
RECORD_SIZE     equ 38
LEVELS          equ 100
MAX_CELLS       equ 32767           ; a plane's byte size must fit its 16-bit size word

        section header start=0
        dw      'MZ'
        dw      (IMAGE_SIZE + HEADER_SIZE) % 512
        dw      (IMAGE_SIZE + HEADER_SIZE + 511) / 512
        dw      0                   ; no relocations
        dw      HEADER_SIZE / 16
        dw      MEMORY - IMAGE_SIZE / 16    ; the buffers and the stack
        dw      0FFFFh
        dw      STACK               ; SS
        dw      STACK_BYTES         ; SP
        dw      0
        dw      start               ; IP
        dw      0                   ; CS: the load segment
        dw      1Ch
        dw      0
        times   HEADER_SIZE - ($ - $$) db 0

        section code start=HEADER_SIZE vstart=0

mapsname db     'GAMEMAPS.EXT', 0   ; the generator writes the extension
        times   16 - ($ - mapsname) db 0
maphead dw      0                   ; the map header, written by the generator
        times   LEVELS dd 0

start:  mov     ax, es              ; the program segment prefix
        mov     bx, cs
        mov     ds, bx
        mov     [psp], ax
        mov     ax, bx
        add     ax, STORED
        mov     [seg_stored], ax
        mov     ax, bx
        add     ax, RLEW
        mov     [seg_rlew], ax
        mov     ax, bx
        add     ax, PLANE
        mov     [seg_plane], ax
        mov     ax, bx
        add     ax, TEXT
        mov     [seg_text], ax
        mov     es, ax
        xor     di, di
        cld

        call    read_level
        mov     si, mapsname
        call    puts
        mov     si, t_map
        call    puts
        mov     ax, [level]
        call    decimal
        cmp     word [level], LEVELS
        jb      .slot
        mov     si, t_no_slot
        jmp     fail
.slot:  mov     bx, [level]
        shl     bx, 1
        shl     bx, 1
        mov     ax, [maphead + 2 + bx]
        mov     dx, [maphead + 4 + bx]
        mov     [at_lo], ax
        mov     [at_hi], dx
        mov     cx, ax
        or      cx, dx
        jz      .empty
        mov     cx, ax
        and     cx, dx
        inc     cx
        jnz     .open
.empty: mov     si, t_empty
        jmp     fail

.open:  mov     dx, mapsname
        mov     ax, 3D00h
        int     21h
        jnc     .opened
        mov     si, t_open
        jmp     fail_code
.opened:
        mov     [handle], ax
        mov     cx, [at_hi]
        mov     dx, [at_lo]
        mov     ax, ds
        mov     bx, record
        mov     si, RECORD_SIZE
        call    read_at
        jc      .unread

        mov     si, t_colon
        call    puts
        mov     si, record + 22
        mov     cx, 16
.name:  lodsb
        or      al, al
        jz      .named
        stosb
        loop    .name
.named: mov     al, '"'
        stosb
        mov     si, t_comma
        call    puts
        mov     ax, [record + 18]
        call    decimal
        mov     si, t_by
        call    puts
        mov     ax, [record + 20]
        call    decimal
        call    newline

        mov     ax, [record + 18]
        mul     word [record + 20]
        or      dx, dx
        jnz     .large
        or      ax, ax
        jz      .large
        cmp     ax, MAX_CELLS
        ja      .large
        mov     [cells], ax

        xor     bx, bx              ; the plane
.plane: push    bx
        mov     si, t_plane
        call    puts
        mov     ax, bx
        call    decimal
        mov     al, ':'
        stosb
        mov     al, ' '
        stosb
        pop     bx
        push    bx
        call    plane
        pop     bx
        call    newline
        inc     bx
        cmp     bx, 3
        jb      .plane
        jmp     finish

.large: mov     si, t_large
        jmp     fail
.unread:
        mov     si, t_read
        jmp     fail_code

; A line that ends the text: SI the message (on the line begun), AX the DOS error code.
fail_code:
        push    ax
        call    puts
        pop     ax
        call    hex4
        mov     al, ')'
        stosb
        jmp     fail_end
fail:   call    puts
fail_end:
        call    newline

finish: mov     bx, [handle]
        or      bx, bx
        jz      .write
        mov     ah, 3Eh
        int     21h
.write: mov     dx, n_played
        xor     cx, cx
        mov     ah, 3Ch
        int     21h
        jc      .end
        mov     bx, ax
        mov     cx, di
        push    ds
        mov     ds, [seg_text]
        xor     dx, dx
        mov     ah, 40h
        int     21h
        pop     ds
        mov     ah, 3Eh
        int     21h
.end:   mov     ax, 4C00h
        int     21h

; The level from the command tail: the number after "/QORLEVEL" (any case), else 0.
read_level:
        push    ds
        push    es
        mov     ax, ds
        mov     es, ax              ; ES: the names to compare with
        mov     ds, [psp]
        mov     si, 81h
        xor     ch, ch
        mov     cl, [80h]
.scan:  jcxz    .done
        lodsb
        dec     cx
        cmp     al, '/'
        jne     .scan
        cmp     cx, 8
        jb      .done
        mov     bx, t_switch
        xor     dx, dx
.cmp:   mov     al, [si + bx - t_switch]
        cmp     al, 'a'
        jb      .upper
        cmp     al, 'z'
        ja      .upper
        sub     al, 'a' - 'A'
.upper: cmp     al, [es:bx]
        jne     .scan
        inc     bx
        inc     dx
        cmp     dx, 8
        jb      .cmp
        add     si, 8
        sub     cx, 8
.blank: jcxz    .done
        cmp     byte [si], ' '
        jne     .digits
        inc     si
        dec     cx
        jmp     .blank
.digits:
        xor     bx, bx
.digit: jcxz    .store
        mov     al, [si]
        sub     al, '0'
        cmp     al, 9
        ja      .store
        inc     si
        dec     cx
        xor     ah, ah
        push    ax
        mov     ax, 10
        mul     bx
        pop     bx
        add     bx, ax
        jmp     .digit
.store: mov     [es:level], bx
.done:  pop     es
        pop     ds
        ret

; Reads SI bytes at the file offset CX:DX into AX:BX. Carry and AX the DOS error code on
; failure (a short read is error 1Eh, read fault).
read_at:
        mov     [buffer_segment], ax
        mov     [buffer_offset], bx
        mov     bx, [handle]
        mov     ax, 4200h
        int     21h
        jc      .ret
        push    ds
        mov     dx, [buffer_offset]
        mov     ds, [buffer_segment]
        mov     cx, si
        mov     ah, 3Fh
        int     21h
        pop     ds
        jc      .ret
        cmp     ax, si
        je      .ret
        mov     ax, 1Eh
        stc
.ret:   ret

; Plane BX of the record: its checksum, "none" or what went wrong.
plane:  shl     bx, 1
        mov     si, [record + 12 + bx]      ; its length
        or      si, si
        jnz     .read
        mov     si, t_none
        jmp     puts
.read:  shl     bx, 1
        mov     dx, [record + bx]
        mov     cx, [record + bx + 2]
        mov     ax, [seg_stored]
        push    bx
        xor     bx, bx
        call    read_at
        pop     bx
        jnc     .decode
        push    ax
        mov     si, t_unread
        call    puts
        pop     ax
        call    hex4
        mov     al, ')'
        stosb
        ret
.decode:
        push    es
        push    di
        push    ds
        mov     ds, [seg_stored]
        mov     bp, [0]             ; the length of the RLEW form
        mov     si, 2
        mov     es, [cs:seg_rlew]
        xor     di, di
        call    expand_tokens
        mov     ds, [cs:seg_rlew]
        mov     ax, [0]             ; the RLEW form starts with the plane's size
        mov     bp, [cs:cells]
        shl     bp, 1
        cmp     ax, bp
        jne     .damaged
        mov     si, 2
        mov     es, [cs:seg_plane]
        xor     di, di
        mov     dx, [cs:maphead]    ; the tag
        call    expand_runs
        mov     ds, [cs:seg_plane]
        xor     si, si
        mov     cx, [cs:cells]
        xor     bx, bx
.sum:   rol     bx, 1
        lodsw
        add     bx, ax
        loop    .sum
        pop     ds
        pop     di
        pop     es
        mov     ax, bx
        jmp     hex4
.damaged:
        pop     ds
        pop     di
        pop     es
        mov     si, t_damaged
        jmp     puts

; The back-reference tokens at DS:SI decoded into ES:DI until BP bytes are there.
expand_tokens:
.next:  cmp     di, bp
        jae     .done
        lodsw
        cmp     ah, 0A7h
        je      .near
        cmp     ah, 0A8h
        je      .far
        stosw
        jmp     .next
.near:  or      al, al
        jnz     .ncopy
        lodsb
        mov     ah, 0A7h
        stosw
        jmp     .next
.ncopy: xor     ch, ch
        mov     cl, al
        lodsb                       ; words back
        xor     ah, ah
        shl     ax, 1
        push    si
        push    ds
        mov     si, di
        sub     si, ax
        jmp     .copy
.far:   or      al, al
        jnz     .fcopy
        lodsb
        mov     ah, 0A8h
        stosw
        jmp     .next
.fcopy: xor     ch, ch
        mov     cl, al
        lodsw                       ; the word to copy from
        shl     ax, 1
        push    si
        push    ds
        mov     si, ax
.copy:  mov     ax, es
        mov     ds, ax
        rep     movsw
        pop     ds
        pop     si
        jmp     .next
.done:  ret

; The RLEW words at DS:SI expanded into ES:DI until BP bytes are there; DX is the tag.
expand_runs:
.next:  cmp     di, bp
        jae     .done
        lodsw
        cmp     ax, dx
        je      .run
        stosw
        jmp     .next
.run:   lodsw
        mov     cx, ax
        lodsw
        mov     bx, bp
        sub     bx, di
        shr     bx, 1
        cmp     cx, bx
        jbe     .fill
        mov     cx, bx
.fill:  rep     stosw
        jmp     .next
.done:  ret

puts:   lodsb
        or      al, al
        jz      .done
        stosb
        jmp     puts
.done:  ret

newline:
        mov     al, 0Dh
        stosb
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

t_switch        db 'QORLEVEL'
t_map           db ', map ', 0
t_no_slot       db ': no such level', 0
t_empty         db ' is empty', 0
t_open          db ': cannot open it (DOS error ', 0
t_read          db ': cannot read its record (DOS error ', 0
t_large         db 'the map has no size a plane can hold', 0
t_colon         db ': "', 0
t_comma         db ', ', 0
t_by            db ' x ', 0
t_plane         db 'plane ', 0
t_none          db 'none', 0
t_unread        db 'cannot read it (DOS error ', 0
t_damaged       db 'damaged', 0
n_played        db 'PLAYED.TXT', 0

psp             dw 0
level           dw 0
handle          dw 0
at_lo           dw 0
at_hi           dw 0
cells           dw 0
buffer_segment  dw 0
buffer_offset   dw 0
seg_stored      dw 0
seg_rlew        dw 0
seg_plane       dw 0
seg_text        dw 0
record          times RECORD_SIZE db 0

        times   IMAGE_SIZE - ($ - $$) db 0
