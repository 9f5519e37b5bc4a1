# The game's seven patch sites: real 5-byte relative calls (E8 rel32) at
# addresses the stand-in reports for its address library file. Each call lies
# at its given offset from a 64-byte line; at 60, 61 and 62 its displacement
# straddles two lines, as a real site's may.
	.intel_syntax noprefix
	.text

# Sites 1-4: int64 site_forward_N(a1, a2, a3, a4, a5, a6), the last two on the stack.
	.macro FORWARD_SITE n, line_offset
	.globl site_forward_\n
	.globl site_call_\n
	.balign 16
site_forward_\n:
	sub rsp, 56
	mov rax, [rsp + 56 + 40]
	mov [rsp + 32], rax
	mov rax, [rsp + 56 + 48]
	mov [rsp + 40], rax
	.balign 64, 0x90
	.fill \line_offset, 1, 0x90
site_call_\n:
	call game_path_\n
	add rsp, 56
	ret
	.endm

	FORWARD_SITE 1, 0
	FORWARD_SITE 2, 60
	FORWARD_SITE 3, 61
	FORWARD_SITE 4, 16

# Sites 5-7: void site_fill_N(buffer[, size]) and the result of site 7 in eax.
	.macro FILL_SITE n, line_offset, callee
	.globl site_fill_\n
	.globl site_call_\n
	.balign 16
site_fill_\n:
	sub rsp, 40
	.balign 64, 0x90
	.fill \line_offset, 1, 0x90
site_call_\n:
	call \callee
	add rsp, 40
	ret
	.endm

	FILL_SITE 5, 32, game_motd_media_path
	FILL_SITE 6, 62, game_motd_media_path
	FILL_SITE 7, 48, game_root_path
