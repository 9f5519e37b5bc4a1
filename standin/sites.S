# The game Vantrel is made for: its seven site functions, each site at the
# offset the made-for row gives it. Sites 2, 3 and 6 lie at 60, 61 and 62 of a
# 64-byte line, so their displacements straddle two lines, as a real site's may.
# Site 6's function calls its callee twice; the site is the second call.
# The code before each call is the next game's too, as a recompiled game keeps
# it (the porter compares it): site 2's decoy, and site 3's jump to its call,
# which the next game moves into a cold part.
#include "standin/site_functions.inc"
	.text

	.macro FORWARD_SITE n, offset, line_offset
	PLACE_FUNCTION \offset, \line_offset
	FORWARD_BEGIN site_forward_\n
	SITE_CALL \n, site_forward_\n, \offset, callee_path_\n
	FORWARD_END
	.endm

	FORWARD_SITE 1, 130, 0

	PLACE_FUNCTION 812, 60
	FORWARD_BEGIN site_forward_2
	# movabs rax, imm64: from its third byte on, the bytes of a call to callee_path_2.
	.byte 0x48, 0xB8, 0xE8
	.long callee_path_2 - (. + 4)
	.byte 0, 0, 0
	SITE_CALL 2, site_forward_2, 812, callee_path_2
	FORWARD_END

	PLACE_FUNCTION 679, 61
	FORWARD_BEGIN site_forward_3
	jmp site_call_3
	SITE_CALL 3, site_forward_3, 679, callee_path_3
	FORWARD_END

	FORWARD_SITE 4, 35, 16

	PLACE_FUNCTION 569, 32
	FILL_BEGIN site_fill_5
	FILL_ARGUMENTS
	SITE_CALL 5, site_fill_5, 569, callee_motd_media_path
	FILL_END

	PLACE_FUNCTION 331, 62
	FILL_BEGIN site_fill_6
	FILL_ARGUMENTS
	call callee_motd_media_path
	FILL_ARGUMENTS
	SITE_CALL 6, site_fill_6, 331, callee_motd_media_path
	FILL_END

	# Site 7's call on a page no other site shares: a writer that gives that page its
	# protection back (--reprotect-site=7) touches site 7 alone.
	.balign 4096, 0x90
	PLACE_FUNCTION 370, 48
	FILL_BEGIN site_fill_7
	FILL_ARGUMENTS
	SITE_CALL 7, site_fill_7, 370, callee_root_path
	FILL_END

	CALLEES
