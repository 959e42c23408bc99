# Hand-written shapes of the compiled load/store loop of loadstore.s, to
# see where its time goes: each runs PASSES passes of 64 words, the way the
# block compiler lays the loop out (the inner loop going round inside the
# block, R1 in r8d, R3 in ebp, R4 in esi, R5 in edi, the steps left in r14,
# the bus accesses in r13d, the words complemented at r9), with parts taken
# away or done another way. loadstore_shapes.c times them.
#
#   cc -O2 -fno-tree-vectorize -o shapes bench/loadstore_shapes.c bench/loadstore_shapes.S
#   taskset -c 3 ./shapes 9
#
# Every shape is called as  unsigned shape(uint32_t* words, unsigned passes).
        .intel_syntax noprefix
        .text
        .macro  enter
        push    rbx
        push    rbp
        push    r12
        push    r13
        push    r14
        push    r15
        sub     rsp, 16
        mov     dword ptr [rsp], 0x100000   # a clean prefix of the whole RAM
        mov     r9, rdi
        mov     r8d, esi
        mov     r14d, 0x7fffffff            # steps left
        xor     r13d, r13d
        lea     r12, [r9 - 0x2000000]       # the words, less the RAM's base
        .endm
        .macro  leave
        add     rsp, 16
        mov     eax, r13d
        pop     r15
        pop     r14
        pop     r13
        pop     r12
        pop     rbp
        pop     rbx
        ret
        .endm

# as compiled before: the RAM test, the page flag of the store, counts, a compare at the back edge
        .globl  flag_test
        .p2align 6
flag_test:
        enter
1:      mov     ebp, 64
        mov     esi, 0x800000
        sub     r14d, 2
2:
        lea     eax, [rsi - 0x800000]
        cmp     eax, 0x100000
        jae     9f
        mov     edi, [r9 + rax*4]
        not     edi
        add     edi, r8d
        mov     edx, edi
        not     edx
        mov     [r9 + rax*4], edx
        mov     edx, eax
        shr     edx, 8
        cmp     byte ptr [r9 + rdx + 0x3ff000], 0  # flags: the last 4 KB of words, all 0
        jne     9f
        lea     esi, [rsi + 1]
        lea     ebp, [rbp - 1]
        sub     r14d, 6
        add     r13d, 2
        test    ebp, ebp
        je      3f
        cmp     r14d, 11
        jae     2b
        jmp     9f
3:      lea     r8d, [r8 - 1]
        sub     r14d, 2
        test    r8d, r8d
        je      9f
        cmp     r14d, 11
        jae     1b
9:      leave

# the counts and the test of the steps left in one subtraction
        .globl  one_subtraction
        .p2align 6
one_subtraction:
        enter
1:      mov     ebp, 64
        mov     esi, 0x800000
        sub     r14d, 2
2:
        lea     eax, [rsi - 0x800000]
        cmp     eax, 0x100000
        jae     9f
        mov     edi, [r9 + rax*4]
        not     edi
        add     edi, r8d
        mov     edx, edi
        not     edx
        mov     [r9 + rax*4], edx
        mov     edx, eax
        shr     edx, 8
        cmp     byte ptr [r9 + rdx + 0x3ff000], 0  # flags: the last 4 KB of words, all 0
        jne     9f
        lea     esi, [rsi + 1]
        lea     ebp, [rbp - 1]
        add     r13d, 2
        test    ebp, ebp
        je      4f
        sub     r14d, 6
        jae     2b
        jmp     9f
4:      sub     r14d, 6
3:      lea     r8d, [r8 - 1]
        sub     r14d, 2
        test    r8d, r8d
        je      9f
        cmp     r14d, 11
        jae     1b
9:      leave

# the page flag replaced by a compare with a clean prefix of the RAM
        .globl  prefix_test
        .p2align 6
prefix_test:
        enter
1:      mov     ebp, 64
        mov     esi, 0x800000
        sub     r14d, 2
2:
        lea     eax, [rsi - 0x800000]
        cmp     eax, 0x100000
        jae     9f
        mov     edi, [r9 + rax*4]
        not     edi
        add     edi, r8d
        mov     edx, edi
        not     edx
        mov     [r9 + rax*4], edx
        cmp     eax, [rsp]
        jae     9f
        lea     esi, [rsi + 1]
        lea     ebp, [rbp - 1]
        sub     r14d, 6
        add     r13d, 2
        test    ebp, ebp
        je      3f
        cmp     r14d, 11
        jae     2b
        jmp     9f
3:      lea     r8d, [r8 - 1]
        sub     r14d, 2
        test    r8d, r8d
        je      9f
        cmp     r14d, 11
        jae     1b
9:      leave

# no test of the address at all (a base tested once for the whole run)
        .globl  no_tests
        .p2align 6
no_tests:
        enter
1:      mov     ebp, 64
        mov     esi, 0x800000
        sub     r14d, 2
2:
        mov     edi, [r12 + rsi*4]
        not     edi
        add     edi, r8d
        mov     edx, edi
        not     edx
        mov     [r12 + rsi*4], edx
        lea     esi, [rsi + 1]
        lea     ebp, [rbp - 1]
        sub     r14d, 6
        add     r13d, 2
        test    ebp, ebp
        je      3f
        cmp     r14d, 11
        jae     2b
        jmp     9f
3:      lea     r8d, [r8 - 1]
        sub     r14d, 2
        test    r8d, r8d
        je      9f
        cmp     r14d, 11
        jae     1b
9:      leave

# the add done on the kept word (~x - r = ~(x + r)), R5 complemented from it
        .globl  stored_domain
        .p2align 6
stored_domain:
        enter
1:      mov     ebp, 64
        mov     esi, 0x800000
        sub     r14d, 2
2:
        lea     eax, [rsi - 0x800000]
        cmp     eax, 0x100000
        jae     9f
        mov     edx, [r9 + rax*4]
        sub     edx, r8d
        mov     [r9 + rax*4], edx
        mov     edi, edx
        not     edi
        mov     edx, eax
        shr     edx, 8
        cmp     byte ptr [r9 + rdx + 0x3ff000], 0  # flags: the last 4 KB of words, all 0
        jne     9f
        lea     esi, [rsi + 1]
        lea     ebp, [rbp - 1]
        sub     r14d, 6
        add     r13d, 2
        test    ebp, ebp
        je      3f
        cmp     r14d, 11
        jae     2b
        jmp     9f
3:      lea     r8d, [r8 - 1]
        sub     r14d, 2
        test    r8d, r8d
        je      9f
        cmp     r14d, 11
        jae     1b
9:      leave

# R5 left complemented (dead until the next load)
        .globl  deferred
        .p2align 6
deferred:
        enter
1:      mov     ebp, 64
        mov     esi, 0x800000
        sub     r14d, 2
2:
        lea     eax, [rsi - 0x800000]
        cmp     eax, 0x100000
        jae     9f
        mov     edx, [r9 + rax*4]
        sub     edx, r8d
        mov     [r9 + rax*4], edx
        mov     edx, eax
        shr     edx, 8
        cmp     byte ptr [r9 + rdx + 0x3ff000], 0  # flags: the last 4 KB of words, all 0
        jne     9f
        lea     esi, [rsi + 1]
        lea     ebp, [rbp - 1]
        sub     r14d, 6
        add     r13d, 2
        test    ebp, ebp
        je      3f
        cmp     r14d, 11
        jae     2b
        jmp     9f
3:      lea     r8d, [r8 - 1]
        sub     r14d, 2
        test    r8d, r8d
        je      9f
        cmp     r14d, 11
        jae     1b
9:      leave

# deferred R5 and one subtraction, tests kept
        .globl  tested_deferred_one_subtraction
        .p2align 6
tested_deferred_one_subtraction:
        enter
1:      mov     ebp, 64
        mov     esi, 0x800000
        sub     r14d, 2
2:
        lea     eax, [rsi - 0x800000]
        cmp     eax, 0x100000
        jae     9f
        mov     edx, [r9 + rax*4]
        sub     edx, r8d
        mov     [r9 + rax*4], edx
        mov     edx, eax
        shr     edx, 8
        cmp     byte ptr [r9 + rdx + 0x3ff000], 0  # flags: the last 4 KB of words, all 0
        jne     9f
        lea     esi, [rsi + 1]
        lea     ebp, [rbp - 1]
        add     r13d, 2
        test    ebp, ebp
        je      4f
        sub     r14d, 6
        jae     2b
        jmp     9f
4:      sub     r14d, 6
3:      lea     r8d, [r8 - 1]
        sub     r14d, 2
        test    r8d, r8d
        je      9f
        cmp     r14d, 11
        jae     1b
9:      leave

# deferred R5, one subtraction, no tests
        .globl  untested_deferred_one_subtraction
        .p2align 6
untested_deferred_one_subtraction:
        enter
1:      mov     ebp, 64
        mov     esi, 0x800000
        sub     r14d, 2
2:
        mov     edx, [r12 + rsi*4]
        sub     edx, r8d
        mov     [r12 + rsi*4], edx
        lea     esi, [rsi + 1]
        lea     ebp, [rbp - 1]
        add     r13d, 2
        test    ebp, ebp
        je      4f
        sub     r14d, 6
        jae     2b
        jmp     9f
4:      sub     r14d, 6
3:      lea     r8d, [r8 - 1]
        sub     r14d, 2
        test    r8d, r8d
        je      9f
        cmp     r14d, 11
        jae     1b
9:      leave

        .section .note.GNU-stack,"",@progbits
