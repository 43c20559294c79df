enum sprite_types { SKY };
enum Object_Types {
	LARA, // the player, always first
	PISTOLS_ANIM = 'p',
	/* a block
	   comment */ UZI_ANIM = ",",
	BADDY_1, // goes on \
	BADDY_2,
	NUMBER_OBJECTS
};
