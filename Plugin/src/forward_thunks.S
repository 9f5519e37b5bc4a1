# ForwardWithGameRoot, one instance per forwarding site: replaces the fourth
# argument (r9) with the game root's text and jumps to the site's displaced
# target, so the game's other arguments, its stack and its return address
# reach the target exactly as the game made them.
	.intel_syntax noprefix
	.text

	.macro FORWARD_WITH_GAME_ROOT n
	.globl ForwardWithGameRoot\n
	.balign 16
ForwardWithGameRoot\n:
	mov r9, qword ptr [rip + forward_game_root_text]
	jmp qword ptr [rip + forward_targets + 8 * (\n - 1)]
	.endm

	FORWARD_WITH_GAME_ROOT 1
	FORWARD_WITH_GAME_ROOT 2
	FORWARD_WITH_GAME_ROOT 3
	FORWARD_WITH_GAME_ROOT 4
