/* An enum that gives every member its value explicitly, counting from 0 to 5. */
enum object_types {
  LARA = 0,
  PISTOLS_ANIM = 1,
  UZI_ANIM = 2,
  BADDY_1 = 3,
  BADDY_2 = 4,
  NUMBER_OBJECTS = 5
};
