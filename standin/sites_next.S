# The stand-in's next game version (STANDIN_NEXT_GAME_VERSION in CMakeLists.txt):
# the same seven sites and callees under the same ids, laid out as a recompiled
# game might lay them out. What a porter meets here:
#   every site  its call shifted from the made-for offset
#   callees     moved ahead of the site functions, in another order
#   site 2      before its call, an instruction whose immediate bytes read as a
#               call to the same callee (a decoy a byte search would take)
#   site 3      in a cold part of its function, after the other site functions,
#               its unwind entry chained to the function's own (written by hand:
#               GNU as has no directive for chained entries)
#   site 6      the second of two calls to its callee in its function
#   sites 1, 4, 5, 7  shifted only
#include "standin/site_functions.inc"
	.text

	CALLEE callee_root_path, game_root_path
	CALLEE callee_path_4, game_path_4
	CALLEE callee_motd_media_path, game_motd_media_path
	CALLEE callee_path_2, game_path_2
	CALLEE callee_path_1, game_path_1
	CALLEE callee_path_3, game_path_3

	.balign 16, 0xCC
	FORWARD_BEGIN site_forward_3, unwind=0
	jmp site_forward_3_cold
site_forward_3_end:

	.balign 16, 0xCC
	FORWARD_BEGIN site_forward_1
	SITE_CALL 1, site_forward_1, 147, callee_path_1
	FORWARD_END

	.balign 16, 0xCC
	FORWARD_BEGIN site_forward_2
	# movabs rax, imm64: from its third byte on, the bytes of a call to callee_path_2.
	.byte 0x48, 0xB8, 0xE8
	.long callee_path_2 - (. + 4)
	.byte 0, 0, 0
	SITE_CALL 2, site_forward_2, 840, callee_path_2
	FORWARD_END

	.balign 16, 0xCC
	FORWARD_BEGIN site_forward_4
	SITE_CALL 4, site_forward_4, 51, callee_path_4
	FORWARD_END

	.balign 16, 0xCC
	FILL_BEGIN site_fill_7
	FILL_ARGUMENTS
	SITE_CALL 7, site_fill_7, 402, callee_root_path
	FILL_END

	.balign 16, 0xCC
	FILL_BEGIN site_fill_6
	FILL_ARGUMENTS
	.fill 40, 1, 0x90
	call callee_motd_media_path
	FILL_ARGUMENTS
	SITE_CALL 6, site_fill_6, 355, callee_motd_media_path
	FILL_END

	.balign 16, 0xCC
	FILL_BEGIN site_fill_5
	FILL_ARGUMENTS
	SITE_CALL 5, site_fill_5, 601, callee_motd_media_path
	FILL_END

	# Site 3's cold part, away from its function: its unwind entry, written below, chains to the function's.
	.balign 16, 0xCC
site_forward_3_cold:
	.fill 23, 1, 0x90
	.globl site_call_3
site_call_3:
	call callee_path_3
	add rsp, 56
	ret
site_forward_3_cold_end:

	.section .xdata
	.balign 4
site_forward_3_unwind:
	.byte 1, 4, 1, 0  # version 1, no flags; a 4-byte prologue, one code, no frame register
	.byte 4, 0x62     # at 4: UWOP_ALLOC_SMALL of (6 + 1) * 8 bytes
	.short 0          # the codes padded to an even count
site_forward_3_cold_unwind:
	.byte 0x21, 0, 0, 0  # version 1, UNW_FLAG_CHAININFO; no prologue or codes of its own
	.rva site_forward_3
	.rva site_forward_3_end
	.rva site_forward_3_unwind

	.section .pdata
	.balign 4
	.rva site_forward_3
	.rva site_forward_3_end
	.rva site_forward_3_unwind
	.rva site_forward_3_cold
	.rva site_forward_3_cold_end
	.rva site_forward_3_cold_unwind
