# The game Vantrel is made for: its seven site functions, each site at the
# offset the made-for row gives it. Sites 2, 3 and 6 lie at 60, 61 and 62 of a
# 64-byte line, so their displacements straddle two lines, as a real site's may.
# Site 6's function calls its callee twice; the site is the second call.
#include "standin/site_functions.inc"
	.text

	.macro FORWARD_SITE n, offset, line_offset
	PLACE_FUNCTION \offset, \line_offset
	FORWARD_BEGIN site_forward_\n
	SITE_CALL \n, site_forward_\n, \offset, callee_path_\n
	FORWARD_END
	.endm

	FORWARD_SITE 1, 130, 0
	FORWARD_SITE 2, 812, 60
	FORWARD_SITE 3, 679, 61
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

	PLACE_FUNCTION 370, 48
	FILL_BEGIN site_fill_7
	FILL_ARGUMENTS
	SITE_CALL 7, site_fill_7, 370, callee_root_path
	FILL_END

	CALLEES
